// The dialog that voids a conference remittance batch with a reason. The page
// that lists the batches draws `RemittanceVoidDialogFor` (drawn only while
// `remittanceVoidDialog` is set), which wires the view to the handlers.
import { formatDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { ConferenceRemittanceBatch, Language } from "../../ground/types";
import { DialogActions, ErrorLine, ModalDialog, TextAreaField, formSubmit } from "../../kit";
import type { PageContext } from "../types";
import {
  handleRemittanceVoidCancel,
  handleRemittanceVoidReasonChange,
  handleRemittanceVoidSubmit,
} from "./handlers";
import { remittanceVoidLabels } from "./labels";

export interface RemittanceVoidDialogProps {
  language: Language;
  dateFormat: string;
  batch: ConferenceRemittanceBatch;
  reason: string;
  error: string;
  onReasonChange: (reason: string) => void;
  onCancel: () => void;
  onSubmit: () => void;
}

export function RemittanceVoidDialog({
  language,
  dateFormat,
  batch,
  reason,
  error,
  onReasonChange,
  onCancel,
  onSubmit,
}: RemittanceVoidDialogProps) {
  const labels = remittanceVoidLabels[language];
  const submit = formSubmit(onSubmit);
  return (
    <ModalDialog label={labels.dialogLabel} onEscape={onCancel}>
      <form onSubmit={submit} noValidate>
        <header className="modal-header">
          <p className="eyebrow">{labels.eyebrow}</p>
          <h2>{labels.heading}</h2>
          <p className="muted-note">{labels.note}</p>
        </header>
        <div className="modal-summary warning">
          <strong>{batch.recipient}</strong>
          <div>
            {labels.date}: {formatDisplayDate(batch.date, dateFormat, language)}
          </div>
          <div>
            {labels.account}: {batch.account}
          </div>
          <div>
            {labels.total}: {formatMoney(batch.totalCents)}
          </div>
          {batch.reference !== "" && (
            <div>
              {labels.reference}: {batch.reference}
            </div>
          )}
        </div>
        {batch.lines.length > 0 && (
          <div className="modal-summary">
            <strong>{labels.includedFunds}</strong>
            <div>{batch.lines.map((line) => `${line.fund}: ${formatMoney(line.amountCents)}`).join(" · ")}</div>
          </div>
        )}
        <div className="stacked-form">
          <TextAreaField
            label={`${labels.reason} *`}
            name="remittanceVoidReason"
            rows={3}
            required
            placeholder={labels.reasonPlaceholder}
            value={reason}
            onChange={onReasonChange}
            errorId={error !== "" ? "remittance-void-error" : undefined}
          />
          <ErrorLine id="remittance-void-error" text={error} />
        </div>
        <DialogActions
          cancelLabel={labels.cancel}
          submitLabel={labels.submit}
          onCancel={onCancel}
          submitClassName="danger"
          cancelClassName="ghost"
        />
      </form>
    </ModalDialog>
  );
}

/** The void dialog of the root's state, or nothing while it is shut. */
export function RemittanceVoidDialogFor({ app }: { app: PageContext }) {
  const open = app.state.remittanceVoidDialog;
  if (!open) return null;
  return (
    <RemittanceVoidDialog
      language={app.language}
      dateFormat={app.dateFormat}
      batch={open.batch}
      reason={open.reason}
      error={app.state.conferenceRemittanceError}
      onReasonChange={(reason) => handleRemittanceVoidReasonChange(app.store, reason)}
      onCancel={() => handleRemittanceVoidCancel(app.store)}
      onSubmit={() => void handleRemittanceVoidSubmit(app.store)}
    />
  );
}
