// The dialogs that close a weekly batch against its counted total and reopen
// a closed one with a reason.
import type { ReactNode } from "react";
import { coreTexts } from "../../ground/coreTexts";
import { formatMoney } from "../../ground/money";
import type { Language, WeeklyBatch } from "../../ground/types";
import { DialogActions, ErrorLine, Field, ModalDialog, TextAreaField, formSubmit } from "../../kit";
import type { WeeklyCloseDialog, WeeklyReopenDialog } from "../../state/batches";
import { shownCountedCents } from "./derive";
import { weeklyCloseLabels, weeklyReopenLabels } from "./labels";

function Totals({ batch, lines, className }: { batch: WeeklyBatch; lines: [string, number][]; className: string }) {
  return (
    <div className={className}>
      <strong>{batch.title}</strong>
      {lines.map(([label, cents]) => (
        <p key={label}>{`${label}: ${formatMoney(cents)}`}</p>
      ))}
    </div>
  );
}

interface DialogFrameProps {
  label: string;
  eyebrow: string;
  heading: string;
  note: string;
  onCancel: () => void;
  onSubmit: () => void;
  children: ReactNode;
  /** Under the fields: the error line and the two buttons. */
  error: string;
  cancel: string;
  confirm: string;
  confirmClassName: string;
}

const dialogErrorId = "weekly-dialog-error";
// The core's own text for a missing note, shown as received in English.
const coreNoteRequired = coreTexts.closingNoteRequired;
const tie = (atFault: boolean) => (atFault ? dialogErrorId : undefined);

function DialogFrame(props: DialogFrameProps) {
  const submit = formSubmit(props.onSubmit);
  return (
    <ModalDialog label={props.label} onEscape={props.onCancel}>
      <form className="stacked-form" onSubmit={submit} noValidate>
        <div className="modal-header">
          <p className="eyebrow">{props.eyebrow}</p>
          <h2>{props.heading}</h2>
          <p className="muted-note">{props.note}</p>
        </div>
        {props.children}
        <ErrorLine id={dialogErrorId} text={props.error} />
        <DialogActions
          cancelLabel={props.cancel}
          submitLabel={props.confirm}
          onCancel={props.onCancel}
          submitClassName={props.confirmClassName}
        />
      </form>
    </ModalDialog>
  );
}

export interface WeeklyCloseDialogViewProps {
  language: Language;
  dialog: WeeklyCloseDialog;
  error: string;
  onChange: (dialog: WeeklyCloseDialog) => void;
  onCancel: () => void;
  onSubmit: () => void;
}

export function WeeklyCloseDialogView({ language, dialog, error, onChange, onCancel, onSubmit }: WeeklyCloseDialogViewProps) {
  const labels = weeklyCloseLabels[language];
  const counted = shownCountedCents(dialog.countedTotal);
  const difference = counted - dialog.batch.totalCents;
  const differs = difference !== 0;
  return (
    <DialogFrame
      label={labels.dialogLabel}
      eyebrow={labels.eyebrow}
      heading={labels.heading}
      note={labels.note}
      onCancel={onCancel}
      onSubmit={onSubmit}
      error={error}
      cancel={labels.cancel}
      confirm={labels.confirm}
      confirmClassName="primary"
    >
      <Totals
        batch={dialog.batch}
        className="modal-summary"
        lines={[
          [labels.registeredTotal, dialog.batch.totalCents],
          [labels.countedTotal, counted],
          [labels.difference, difference],
        ]}
      />
      <div className={differs ? "modal-summary warning" : "modal-summary"} aria-live="polite">
        <strong>{differs ? labels.reviewRequired : labels.noDifference}</strong>
        <p>{differs ? labels.reviewRequiredText : labels.noDifferenceText}</p>
      </div>
      <Field
        label={`${labels.countedTotal} *`}
        name="countedTotal"
        inputMode="decimal"
        autoComplete="off"
        placeholder="100.00"
        value={dialog.countedTotal}
        onChange={(countedTotal) => onChange({ ...dialog, countedTotal })}
        required
        errorId={tie(error === labels.invalidCountedTotal)}
      />
      <TextAreaField
        label={differs ? `${labels.closingNotes} *` : labels.closingNotes}
        name="closingNotes"
        rows={3}
        placeholder={differs ? labels.notesPlaceholderDifference : labels.notesPlaceholder}
        value={dialog.notes}
        onChange={(notes) => onChange({ ...dialog, notes })}
        required={differs}
        errorId={tie(error === labels.noteRequired || error === coreNoteRequired)}
      />
    </DialogFrame>
  );
}

export interface WeeklyReopenDialogViewProps {
  language: Language;
  dialog: WeeklyReopenDialog;
  error: string;
  onChange: (dialog: WeeklyReopenDialog) => void;
  onCancel: () => void;
  onSubmit: () => void;
}

export function WeeklyReopenDialogView({ language, dialog, error, onChange, onCancel, onSubmit }: WeeklyReopenDialogViewProps) {
  const labels = weeklyReopenLabels[language];
  const close = weeklyCloseLabels[language];
  const { batch } = dialog;
  return (
    <DialogFrame
      label={labels.dialogLabel}
      eyebrow={labels.eyebrow}
      heading={labels.heading}
      note={labels.note}
      onCancel={onCancel}
      onSubmit={onSubmit}
      error={error}
      cancel={labels.cancel}
      confirm={labels.confirm}
      confirmClassName="danger"
    >
      <Totals
        batch={batch}
        className="modal-summary warning"
        lines={[
          [close.registeredTotal, batch.totalCents],
          [close.countedTotal, batch.countedTotalCents ?? 0],
          [close.difference, batch.differenceCents ?? 0],
        ]}
      />
      <div className="modal-summary warning">
        <strong>{labels.important}</strong>
        <p>{labels.importantText}</p>
      </div>
      <TextAreaField
        label={`${labels.reason} *`}
        name="reopenReason"
        rows={3}
        placeholder={labels.reasonPlaceholder}
        value={dialog.reason}
        onChange={(reason) => onChange({ ...dialog, reason })}
        required
        errorId={tie(error === labels.reasonRequired)}
      />
    </DialogFrame>
  );
}
