// The dialog that voids a donation with a reason; the donation stays in the
// history, marked voided.
import { formatDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Donation, Language } from "../../ground/types";
import { DialogActions, ErrorLine, ModalDialog, TextAreaField, formSubmit } from "../../kit";
import { voidDonationLabels } from "./labels";

export interface VoidDonationDialogProps {
  language: Language;
  dateFormat: string;
  target: Donation;
  reason: string;
  error: string;
  onReasonChange: (reason: string) => void;
  onCancel: () => void;
  onSubmit: () => void;
}

export function VoidDonationDialog(props: VoidDonationDialogProps) {
  const { language, target } = props;
  const labels = voidDonationLabels[language];
  const submit = formSubmit(props.onSubmit);
  return (
    <ModalDialog label={labels.title} onEscape={props.onCancel}>
      <form className="stacked-form" onSubmit={submit} noValidate>
        <div className="modal-header">
          <p className="eyebrow">{labels.title}</p>
          <h2>{labels.title}</h2>
        </div>
        <div className="modal-warning">
          <strong>{target.donor}</strong>
          <p>{`${labels.date}: ${formatDisplayDate(target.date, props.dateFormat, language)}`}</p>
          <p>{`${labels.amount}: ${formatMoney(target.amountCents)}`}</p>
          <p>{`${labels.fund}: ${target.fund}`}</p>
        </div>
        <p className="muted-note">{labels.note}</p>
        <TextAreaField
          label={`${labels.reason} *`}
          name="voidReason"
          rows={3}
          placeholder={labels.reasonPlaceholder}
          value={props.reason}
          onChange={props.onReasonChange}
          required
          errorId={props.error ? "void-error" : undefined}
        />
        <ErrorLine id="void-error" text={props.error} />
        <DialogActions
          cancelLabel={labels.cancel}
          submitLabel={labels.title}
          onCancel={props.onCancel}
          submitClassName="danger"
        />
      </form>
    </ModalDialog>
  );
}
