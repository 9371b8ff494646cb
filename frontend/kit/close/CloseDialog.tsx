// The close and reopen dialogs of the two close pages: a summary or warning
// box, the important note, and a form with one text area.
import type { ReactNode } from "react";
import { ErrorLine, TextAreaField } from "../fields";
import { ModalDialog } from "../ModalDialog";
import { DialogActions, formSubmit } from "../pageParts";

export interface CloseDialogProps {
  label: string;
  eyebrow: string;
  title: string;
  note: string;
  /** The period and figures (close) or the reopen's effect (reopen). */
  box: ReactNode;
  boxIsWarning: boolean;
  important: string;
  warning: string;
  fieldLabel: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  error: string;
  cancelText: string;
  submitText: string;
  danger?: boolean;
  onCancel: () => void;
  onSubmit: () => void;
  required?: boolean;
  /** Names the dialog's parts for tests and styles, e.g. "month-close". */
  name: string;
}

export function CloseDialog(props: CloseDialogProps) {
  const submit = formSubmit(props.onSubmit);
  const errorId = `${props.name}-error`;
  return (
    <ModalDialog label={props.label} className={`close-dialog ${props.name}-dialog`} onEscape={props.onCancel}>
      <header className="modal-header">
        <p className="eyebrow">{props.eyebrow}</p>
        <h2>{props.title}</h2>
        <p className="muted-note">{props.note}</p>
      </header>
      <div className={props.boxIsWarning ? "modal-summary warning" : "modal-summary"}>{props.box}</div>
      <div className="modal-warning">
        <strong>{props.important}</strong>
        <p>{props.warning}</p>
      </div>
      <form className="stacked-form" onSubmit={submit} noValidate>
        <TextAreaField
          label={props.required ? `${props.fieldLabel} *` : props.fieldLabel}
          name={`${props.name}-text`}
          rows={3}
          placeholder={props.placeholder}
          value={props.value}
          onChange={props.onChange}
          required={props.required}
          errorId={props.error !== "" ? errorId : undefined}
        />
        <ErrorLine id={errorId} text={props.error} />
        <DialogActions
          cancelLabel={props.cancelText}
          submitLabel={props.submitText}
          onCancel={props.onCancel}
          submitClassName={props.danger ? "danger" : "primary"}
        />
      </form>
    </ModalDialog>
  );
}

/** The texts of one page's two dialogs (the month's or the year's). */
export interface PeriodDialogTexts {
  closeLabel: string;
  closeEyebrow: string;
  closeTitle: string;
  closeNote: string;
  income: string;
  expenses: string;
  net: string;
  currentStatus: string;
  important: string;
  closeWarning: string;
  closingNotes: string;
  closingNotesPlaceholder: string;
  cancel: string;
  reopenLabel: string;
  reopenEyebrow: string;
  reopenTitle: string;
  reopenNote: string;
  reopenEffect: string;
  reopenWarning: string;
  reopenReason: string;
  reopenReasonPlaceholder: string;
  confirmReopen: string;
}

export interface PeriodDialogsProps {
  /** "month" or "year": names the dialogs' parts. */
  kind: string;
  texts: PeriodDialogTexts;
  /** The period in bold: the month's name and year, or the year. */
  period: string;
  figures: { totalIncomeCents: number; totalExpenseCents: number; netCents: number } | null;
  /** The "Current status" line. */
  statusLine: string;
  closeNotes: string | null;
  reopenReason: string | null;
  error: string;
  formatMoney: (cents: number) => string;
  onCloseNotesChange: (notes: string) => void;
  onReopenReasonChange: (reason: string) => void;
  onCancel: () => void;
  onSubmitClose: () => void;
  onSubmitReopen: () => void;
}

export function PeriodDialogs(props: PeriodDialogsProps) {
  const { texts: t, figures, formatMoney } = props;
  return (
    <>
      {props.closeNotes !== null && (
        <CloseDialog
          name={`${props.kind}-close`}
          label={t.closeLabel}
          eyebrow={t.closeEyebrow}
          title={t.closeTitle}
          note={t.closeNote}
          boxIsWarning={false}
          box={
            <>
              <strong>{props.period}</strong>
              {figures && (
                <p>
                  {t.income}
                  {formatMoney(figures.totalIncomeCents)}
                  {t.expenses}
                  {formatMoney(figures.totalExpenseCents)}
                  {t.net}
                  {formatMoney(figures.netCents)}
                </p>
              )}
              <p>{props.statusLine}</p>
            </>
          }
          important={t.important}
          warning={t.closeWarning}
          fieldLabel={t.closingNotes}
          placeholder={t.closingNotesPlaceholder}
          value={props.closeNotes}
          onChange={props.onCloseNotesChange}
          error={props.error}
          cancelText={t.cancel}
          submitText={t.closeTitle}
          onCancel={props.onCancel}
          onSubmit={props.onSubmitClose}
        />
      )}
      {props.reopenReason !== null && (
        <CloseDialog
          name={`${props.kind}-reopen`}
          label={t.reopenLabel}
          eyebrow={t.reopenEyebrow}
          title={t.reopenTitle}
          note={t.reopenNote}
          boxIsWarning
          box={
            <>
              <strong>{props.period}</strong>
              <p>{t.reopenEffect}</p>
              <p>{props.statusLine}</p>
            </>
          }
          important={t.important}
          warning={t.reopenWarning}
          fieldLabel={t.reopenReason}
          placeholder={t.reopenReasonPlaceholder}
          value={props.reopenReason}
          onChange={props.onReopenReasonChange}
          error={props.error}
          cancelText={t.cancel}
          submitText={t.confirmReopen}
          danger
          required
          onCancel={props.onCancel}
          onSubmit={props.onSubmitReopen}
        />
      )}
    </>
  );
}
