// The posted donations and the entry and correction form, with the balance
// hints of the chosen fund and account as the user types.
import type { DonationForm } from "../../ground/constants";
import { dateFormatHint, formatDisplayDate, invalidDateMessage } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Language } from "../../ground/types";
import {
  DataTable,
  ErrorLine,
  Field,
  MoneyInput,
  PanelHeader,
  SaveButtons,
  Select,
  formSubmit,
  useCorrectionFocus,
  faultAttributes,
  faultyField,
  type DataColumn,
} from "../../kit";
import type { Donation } from "../../ground/types";
import {
  batchOptions,
  donationAction,
  donationHints,
  hintClass,
  hintText,
  isClosedStatus,
  type BalanceHint,
  type HintLists,
} from "./derive";
import { donationsLabels, donationsPageTexts } from "./labels";
import { ReadOnlyPanel } from "./ReadOnlyPanel";
import type { Donor, WeeklyBatch } from "../../ground/types";

export interface DonationsPageProps extends HintLists {
  language: Language;
  dateFormat: string;
  donationError: string;
  donors: readonly Donor[];
  newDonation: DonationForm;
  editingDonationId: number | null;
  onDonationChange: (form: DonationForm) => void;
  onStartEdit: (donation: Donation) => void;
  onVoid: (donation: Donation) => void;
  onCancelEdit: () => void;
  isDateInClosedMonth: (date: string) => boolean;
  onOpenMonthlyClose: (date: string) => void;
  weeklyBatches: readonly WeeklyBatch[];
  onSubmit: () => void;
  canEdit: boolean;
}

function Hint({ hint, current, after }: { hint: BalanceHint | null; current: string; after: string }) {
  if (hint === null) return null;
  return <small className={hintClass(hint)}>{hintText(hint, current, after)}</small>;
}

export function DonationsPage(props: DonationsPageProps) {
  const { language, dateFormat, newDonation, canEdit, weeklyBatches } = props;
  const labels = donationsLabels[language];
  const texts = donationsPageTexts[language];
  const correcting = props.editingDonationId !== null;
  const focus = useCorrectionFocus(props.editingDonationId);
  const hints = donationHints(newDonation, props.editingDonationId, props, dateFormat, language);
  const options = batchOptions(weeklyBatches, props.donations, props.editingDonationId);
  const chosenBatch = weeklyBatches.find((batch) => String(batch.id) === newDonation.weeklyBatchId);

  const actionCell = (donation: Donation) => {
    switch (donationAction(donation, canEdit, props.isDateInClosedMonth, weeklyBatches)) {
      case "readOnly":
        return labels.readOnly;
      case "closedMonth":
        return (
          <div className="closed-month-cell">
            <button type="button" className="compact-button" onClick={() => props.onOpenMonthlyClose(donation.date)}>
              {texts.goToMonthlyClose}
            </button>
            <small className="muted-note">{texts.monthClosedNote}</small>
          </div>
        );
      case "closedBatch":
        return <small className="muted-note">{labels.reopenBatchToEdit}</small>;
      default:
        return (
          <div className="row-actions">
            <button
              type="button"
              className="compact-button"
              data-edit-id={donation.id ?? undefined}
              onClick={() => props.onStartEdit(donation)}
            >
              {labels.edit}
            </button>
            <button type="button" className="danger compact-button" onClick={() => props.onVoid(donation)}>
              {labels.void}
            </button>
          </div>
        );
    }
  };

  const columns: DataColumn<Donation>[] = [
    { header: labels.date, cell: (donation) => formatDisplayDate(donation.date, dateFormat, language) },
    { header: labels.donor, cell: (donation) => donation.donor },
    { header: labels.fund, cell: (donation) => donation.fund },
    { header: labels.account, cell: (donation) => donation.account },
    { header: labels.amount, amount: true, cell: (donation) => formatMoney(donation.amountCents) },
    { header: labels.reference, cell: (donation) => donation.reference },
    { header: labels.action, cell: actionCell },
  ];

  const submit = formSubmit(props.onSubmit);
  // The field the error line speaks of is marked invalid and described by it.
  const fault = faultyField<keyof DonationForm>(props.donationError, [
    [invalidDateMessage(dateFormat, language), "date"],
    ["Select a donor before saving a donation.", "donorId"],
    ["Enter a valid amount greater than zero.", "amount"],
    ["Select a fund before saving a donation.", "fund"],
    ["Select an account before saving a donation.", "account"],
  ]);
  const tie = (field: keyof DonationForm) => (fault === field ? "donation-error" : undefined);
  const change = (field: keyof DonationForm) => (value: string) =>
    props.onDonationChange({ ...newDonation, [field]: value });
  const select = (
    field: keyof DonationForm,
    label: string,
    empty: string,
    choices: { value: string; label: string; disabled?: boolean }[],
    required = true,
  ) => (
    <Select
      name={`donation-${field}`}
      value={newDonation[field]}
      onChange={change(field)}
      aria-label={label}
      aria-required={required || undefined}
      {...faultAttributes(fault === field, "donation-error")}
    >
      <option value="">{empty}</option>
      {choices.map((choice) => (
        <option key={choice.value} value={choice.value} disabled={choice.disabled}>
          {choice.label}
        </option>
      ))}
    </Select>
  );
  const activeNames = (records: readonly { name: string; status: string }[]) =>
    records.filter((record) => record.status === "Active").map((record) => ({ value: record.name, label: record.name }));

  return (
    <div className="content-grid donations-layout">
      <section ref={focus.listRef} className="panel page-panel">
        <PanelHeader eyebrow={labels.givingRecords} title={labels.donationList} />
        <DataTable
          columns={columns}
          rows={props.donations}
          rowKey={(donation, index) => donation.id ?? `row-${index}`}
          emptyMessage={texts.noDonationsSavedYet}
          language={language}
        />
      </section>
      {canEdit ? (
        <section className="panel form-panel">
          <PanelHeader
            eyebrow={correcting ? labels.correctionMode : labels.quickEntry}
            title={correcting ? labels.editDonation : labels.newDonation}
            note={correcting && labels.correctionHelp}
          />
          <form ref={focus.formRef} className="stacked-form" onSubmit={submit} noValidate>
            <Field
              label={`${labels.date} *`}
              name="donation-date"
              required
              errorId={tie("date")}
              autoComplete="off"
              placeholder={dateFormatHint(dateFormat, language)}
              value={newDonation.date}
              onChange={change("date")}
            />
            <label>
              <span>{`${labels.donor} *`}</span>
              {select(
                "donorId",
                labels.donor,
                labels.selectDonor,
                props.donors.map((donor) => ({ value: String(donor.id), label: donor.name })),
              )}
            </label>
            <label>
              <span>{labels.weeklyBatch}</span>
              {select(
                "weeklyBatchId",
                labels.weeklyBatch,
                labels.noWeeklyBatch,
                options.map(({ batch, closed }) => ({
                  value: String(batch.id),
                  label: closed ? `${batch.title} (${labels.closedBatchOption})` : batch.title,
                  disabled: closed,
                })),
                false,
              )}
              {chosenBatch && isClosedStatus(chosenBatch.status) && (
                <small className="danger-note">{`${labels.closedBatch}: ${labels.reopenBatchToEdit}`}</small>
              )}
            </label>
            <MoneyInput
              label={`${labels.amount} *`}
              name="donation-amount"
              required
              errorId={tie("amount")}
              placeholder="$0.00"
              value={newDonation.amount}
              onChange={change("amount")}
            />
            <label>
              <span>{`${labels.fund} *`}</span>
              {select("fund", labels.fund, labels.selectFund, activeNames(props.funds))}
              <Hint hint={hints.fund} current={labels.currentFundBalance} after={labels.estimatedFundBalance} />
            </label>
            <label>
              <span>{`${labels.depositAccount} *`}</span>
              {select("account", labels.depositAccount, labels.selectAccount, activeNames(props.accounts))}
              <Hint hint={hints.account} current={labels.currentAccountBalance} after={labels.estimatedAccountBalance} />
            </label>
            <Field
              label={labels.reference}
              name="donation-reference"
              placeholder={labels.referencePlaceholder}
              value={newDonation.reference}
              onChange={change("reference")}
            />
            <ErrorLine id="donation-error" text={props.donationError} />
            <SaveButtons
              saveLabel={correcting ? labels.saveCorrection : labels.saveDonation}
              editing={correcting}
              cancelLabel={labels.cancelCorrection}
              onCancel={focus.cancel(props.onCancelEdit)}
              cancelClassName="ghost full-width"
            />
          </form>
        </section>
      ) : (
        <ReadOnlyPanel language={language} note={texts.viewerNote} />
      )}
    </div>
  );
}
