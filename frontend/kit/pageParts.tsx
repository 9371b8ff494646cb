// Pieces the entry pages repeat: the choices of active funds or accounts, a
// choice with the balance it leaves under it, the row actions of a record in a
// closed month and the panel a read-only role sees in place of the form.
import type { FormEvent, ReactNode } from "react";
import { BalanceNote } from "./BalanceNote";
import { SelectField, type SelectFieldProps, type SelectOption } from "./fields";

/** The active records' names as choices, after an empty "select" choice. */
export function activeNameOptions(
  records: readonly { name: string; status: string }[],
  emptyLabel: string,
): SelectOption[] {
  return [
    { value: "", label: emptyLabel },
    ...records
      .filter((record) => record.status.toLowerCase() === "active")
      .map((record) => ({ value: record.name, label: record.name })),
  ];
}

export type BalanceSelectFieldProps = SelectFieldProps & {
  balanceLabel: string;
  cents: number | null;
  /** The balance note's `data-hint`. */
  hint: string;
};

/** A fund or account choice with what it holds shown under it. */
export function BalanceSelectField({ balanceLabel, cents, hint, ...field }: BalanceSelectFieldProps) {
  return (
    <div className="status-field">
      <SelectField {...field} />
      <BalanceNote label={balanceLabel} cents={cents} name={hint} />
    </div>
  );
}

/** A record's row actions: its own while its month is open, else only the way to the month's close. */
export function MonthRowActions(props: {
  closed: boolean;
  goMonthlyClose: string;
  monthClosed: string;
  onOpenMonthlyClose: () => void;
  children: ReactNode;
}) {
  if (!props.closed) return <div className="row-actions">{props.children}</div>;
  return (
    <div className="row-actions">
      <button type="button" onClick={props.onOpenMonthlyClose}>
        {props.goMonthlyClose}
      </button>
      <span className="muted-note">{props.monthClosed}</span>
    </div>
  );
}

/** What a role without the right to edit sees in place of an entry form. */
export function ViewerPanel({ eyebrow, title, help }: { eyebrow: string; title: string; help: string }) {
  return (
    <section className="panel form-panel">
      <PanelHeader eyebrow={eyebrow} title={title} note={help} />
    </section>
  );
}

/** A panel's heading: its small overline, its title and an optional note under them. */
export function PanelHeader({ eyebrow, title, note }: { eyebrow: string; title: string; note?: string | false }) {
  return (
    <div className="panel-header">
      <div>
        <p className="eyebrow">{eyebrow}</p>
        <h2>{title}</h2>
        {note && <p className="muted-note">{note}</p>}
      </div>
    </div>
  );
}

/** A form's save button and, while a record is being corrected, the button that leaves the correction. */
export function SaveButtons(props: {
  saveLabel: string;
  editing: boolean;
  cancelLabel: string;
  onCancel: () => void;
  /** The cancel button's look: plain ("full-width") or light ("ghost full-width"). */
  cancelClassName?: string;
  disabled?: boolean;
}) {
  return (
    <>
      <button type="submit" className="primary full-width" disabled={props.disabled}>
        {props.saveLabel}
      </button>
      {props.editing && (
        <button type="button" className={props.cancelClassName ?? "full-width"} onClick={props.onCancel}>
          {props.cancelLabel}
        </button>
      )}
    </>
  );
}

/** A dialog's two buttons: the one that leaves it and the one that sends its form. */
export function DialogActions(props: {
  cancelLabel: string;
  submitLabel: string;
  onCancel: () => void;
  submitClassName: string;
  cancelClassName?: string;
}) {
  return (
    <div className="modal-actions">
      <button type="button" className={props.cancelClassName} onClick={props.onCancel}>
        {props.cancelLabel}
      </button>
      <button type="submit" className={props.submitClassName}>
        {props.submitLabel}
      </button>
    </div>
  );
}

/** A form's submit handler that keeps the web view from sending the form itself. */
export function formSubmit(onSubmit: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
}
