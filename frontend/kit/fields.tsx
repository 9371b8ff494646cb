// The shared form parts: labelled fields (text, select, money, date, multi-line)
// and the error and success lines of a form.
//
// A field at fault is tied to the error line that explains it: pass the line's
// id as `errorId` while the fault stands, and the field is marked invalid and
// described by it. `required` marks a field as required for assistive
// technology only: the form's own checks, with their own texts, decide.
import { useEffect, useLayoutEffect, useRef, type InputHTMLAttributes, type ReactNode, type SelectHTMLAttributes, type TextareaHTMLAttributes } from "react";
import { dateFormatHint } from "../ground/dates";
import type { Language } from "../ground/types";
import { focusInView } from "./focusInView";

interface FieldBase {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  /** The id of the error line that describes this field's fault, while it is at fault. */
  errorId?: string;
  required?: boolean;
  /** Class of the label that wraps the control (e.g. "span-2"). */
  className?: string;
}

type InputRest = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "className" | "required">;

export type FieldProps = FieldBase & InputRest;

function faultProps(errorId: string | undefined, required: boolean | undefined) {
  return {
    "aria-invalid": errorId ? true : undefined,
    "aria-describedby": errorId || undefined,
    "aria-required": required ? true : undefined,
  };
}

/** A labelled text input. */
export function Field({ label, value, onChange, errorId, required, className, type = "text", ...input }: FieldProps) {
  return (
    <label className={className}>
      <span>{label}</span>
      <input
        type={type}
        {...input}
        {...faultProps(errorId, required)}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}

export interface SelectOption {
  value: string;
  label: string;
}

export type SelectFieldProps = FieldBase &
  Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange" | "className" | "required"> & {
    options: readonly SelectOption[];
  };

export type SelectProps = Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange"> & {
  value: string;
  onChange: (value: string) => void;
};

/**
 * A choice whose every pick is heard. WebKit fires no change event when the
 * user picks the option of their own last pick, even when the page has set
 * the list to another option since (a form reset, an edit starting, a change
 * the core refused), so that pick would be lost. When the page shows a value
 * other than the user's last pick, the list is therefore drawn anew (which
 * forgets the pick), keeping the focus where it was.
 */
export function Select({ value, onChange, ...select }: SelectProps) {
  const element = useRef<HTMLSelectElement | null>(null);
  const picked = useRef<string | null>(null);
  const generation = useRef(0);
  const refocus = useRef(false);
  if (picked.current !== null && picked.current !== value) {
    picked.current = null;
    generation.current += 1;
    refocus.current = element.current !== null && element.current === document.activeElement;
  }
  useLayoutEffect(() => {
    if (!refocus.current) return;
    refocus.current = false;
    if (element.current) focusInView(element.current);
  });
  return (
    <select
      key={generation.current}
      ref={element}
      {...select}
      value={value}
      onChange={(event) => {
        picked.current = event.target.value;
        onChange(event.target.value);
      }}
    />
  );
}

/** A labelled choice among fixed options. */
export function SelectField({ label, value, onChange, errorId, required, className, options, ...select }: SelectFieldProps) {
  return (
    <label className={className}>
      <span>{label}</span>
      <Select {...select} {...faultProps(errorId, required)} value={value} onChange={onChange}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </Select>
    </label>
  );
}

/** A typed amount: the text stays as typed; the submitting handler turns it into cents. */
export function MoneyInput(props: FieldProps) {
  return <Field inputMode="decimal" autoComplete="off" {...props} />;
}

export type DateInputProps = FieldProps & { dateFormat: string; language: Language };

/** A typed date in the church's date format, with the format as its placeholder. */
export function DateInput({ dateFormat, language, ...props }: DateInputProps) {
  return <Field autoComplete="off" placeholder={dateFormatHint(dateFormat, language)} {...props} />;
}

export type TextAreaFieldProps = FieldBase &
  Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "value" | "onChange" | "className" | "required">;

/** A labelled multi-line text. */
export function TextAreaField({ label, value, onChange, errorId, required, className, ...area }: TextAreaFieldProps) {
  return (
    <label className={className}>
      <span>{label}</span>
      <textarea {...area} {...faultProps(errorId, required)} value={value} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}

export interface MessageLineProps {
  text: string;
  id?: string;
  className?: string;
}

/**
 * A form's or page's error line: drawn only while it holds a text, announced
 * to screen readers when it appears, and brought into view (it may sit below
 * the fold of a long form).
 */
export function ErrorLine({ text, id, className }: MessageLineProps) {
  const line = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    const element = line.current;
    if (element && typeof element.scrollIntoView === "function") element.scrollIntoView({ block: "nearest" });
  }, [text]);
  if (text === "") return null;
  return (
    <p ref={line} id={id} role="alert" className={className ? `error-message ${className}` : "error-message"}>
      {text}
    </p>
  );
}

/** A success line, announced politely. */
export function SuccessLine({ text, id, className }: MessageLineProps) {
  if (text === "") return null;
  return (
    <p id={id} role="status" className={className ? `success-message ${className}` : "success-message"}>
      {text}
    </p>
  );
}

const focusableField = "input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])";

/**
 * Focus for a list whose rows are corrected in a form beside it. Edit on a row
 * brings the form into view with focus on its first field (it may sit below a
 * long list, many Tab presses away); Cancel gives focus back to that row's Edit
 * button, or to the list when the row is no longer drawn. A save leaves focus
 * where it is. The row's Edit button carries `data-edit-id` with the row's id.
 */
export function useCorrectionFocus(editingId: number | null) {
  const formRef = useRef<HTMLFormElement>(null);
  const listRef = useRef<HTMLElement>(null);
  const shown = useRef(editingId);
  const returnTo = useRef<number | null>(null);
  useEffect(() => {
    const before = shown.current;
    shown.current = editingId;
    if (editingId !== null && editingId !== before) {
      returnTo.current = null;
      const form = formRef.current;
      const panel = form?.closest("section") ?? form;
      if (panel && typeof panel.scrollIntoView === "function") panel.scrollIntoView({ block: "nearest" });
      // The panel may be taller than the window: its first field is then checked on its own.
      const field = form?.querySelector<HTMLElement>(focusableField);
      if (field) focusInView(field);
    } else if (editingId === null && returnTo.current !== null) {
      const id = returnTo.current;
      returnTo.current = null;
      const list = listRef.current;
      const button = list?.querySelector<HTMLElement>(`[data-edit-id="${id}"]`);
      if (button) focusInView(button);
      else if (list) {
        if (!list.hasAttribute("tabindex")) list.setAttribute("tabindex", "-1");
        focusInView(list);
      }
    }
  }, [editingId]);
  return {
    formRef,
    listRef,
    /** Wraps the form's Cancel so that focus goes back to the row it came from. */
    cancel: (onCancel: () => void) => () => {
      returnTo.current = editingId;
      onCancel();
    },
  };
}

/**
 * The field a form's error line speaks of: the first rule whose text is the line's.
 * A text no rule names (the core's, say) ties to no field.
 */
export function faultyField<K extends string>(error: string, rules: readonly (readonly [string, K])[]): K | null {
  if (error === "") return null;
  return rules.find(([text]) => text === error)?.[1] ?? null;
}

/** The attributes that mark a control at fault and tie it to its error line. */
export function faultAttributes(atFault: boolean, errorId: string) {
  return atFault ? { "aria-invalid": true as const, "aria-describedby": errorId } : {};
}
