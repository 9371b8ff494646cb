// The Internal Transfers page: the posted transfers, and the entry and
// correction form with what the source fund and account hold as of its date.
import type { TransferForm } from "../../ground/constants";
import { formatDisplayDate, invalidDateMessage } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { InternalTransfer } from "../../ground/types";
import {
  BalanceSelectField,
  DataTable,
  DateInput,
  ErrorLine,
  Field,
  MoneyInput,
  MonthRowActions,
  PanelHeader,
  SaveButtons,
  SelectField,
  TextAreaField,
  ViewerPanel,
  activeNameOptions,
  formSubmit,
  useCorrectionFocus,
  faultyField,
  type DataColumn,
} from "../../kit";
import { internalTransfersLabels } from "./labels";
import type { MoneyOutPageProps } from "../../kit/moneyOutPageProps";

export interface InternalTransfersPageProps extends MoneyOutPageProps<InternalTransfer> {
  transferError: string;
  transfers: readonly InternalTransfer[];
  newTransfer: TransferForm;
  editingTransferId: number | null;
  /** Merges the changed fields into the form as it stands now. */
  onTransferChange: (changes: Partial<TransferForm>) => void;
}

const orDash = (text: string) => (text === "" ? "—" : text);

export function InternalTransfersPage(props: InternalTransfersPageProps) {
  const { language, dateFormat, newTransfer: form, canEdit } = props;
  const labels = internalTransfersLabels[language];
  const correcting = props.editingTransferId !== null;
  const focus = useCorrectionFocus(props.editingTransferId);
  const set = props.onTransferChange;
  // The field the error line speaks of is marked invalid and described by it: of the
  // four choices, the first left empty (or, when both sides are the same, the destination fund).
  const firstEmpty = (["fromFund", "toFund", "fromAccount", "toAccount"] as const).find((field) => form[field] === "");
  const fault = faultyField(props.transferError, [
    [invalidDateMessage(dateFormat, language), "date"],
    [labels.amountInvalid, "amount"],
    [labels.namesRequired, firstEmpty ?? "fromFund"],
    [labels.sameSides, "toFund"],
  ]);
  const tie = (field: string) => (fault === field ? "transfer-error" : undefined);

  const columns: DataColumn<InternalTransfer>[] = [
    { header: labels.date, cell: (t) => formatDisplayDate(t.date, dateFormat, language) },
    { header: labels.fromFund, cell: (t) => t.fromFund },
    { header: labels.toFund, cell: (t) => t.toFund },
    { header: labels.fromAccount, cell: (t) => t.fromAccount },
    { header: labels.toAccount, cell: (t) => t.toAccount },
    { header: labels.amount, amount: true, cell: (t) => formatMoney(t.amountCents) },
    { header: labels.reference, cell: (t) => orDash(t.reference) },
    { header: labels.notes, cell: (t) => orDash(t.notes) },
  ];
  if (canEdit) {
    columns.push({
      header: labels.action,
      cell: (t) =>
        <MonthRowActions
          closed={props.isDateInClosedMonth(t.date)}
          goMonthlyClose={labels.goMonthlyClose}
          monthClosed={labels.monthClosed}
          onOpenMonthlyClose={() => props.onOpenMonthlyClose(t.date)}
        >
          <button type="button" data-edit-id={t.id ?? undefined} onClick={() => props.onStartEdit(t)}>
            {labels.edit}
          </button>
        </MonthRowActions>
    });
  }

  const fundOptions = activeNameOptions(props.funds, labels.select);
  const accountOptions = activeNameOptions(props.accounts, labels.select);

  const submit = formSubmit(props.onSubmit);

  return (
    <div className="content-grid donations-layout">
      <section ref={focus.listRef} className="panel page-panel transfers-list">
        <PanelHeader eyebrow={labels.section} title={labels.title} note={labels.description} />
        <ErrorLine id="transfer-error" text={props.transferError} />
        <DataTable
          columns={columns}
          rows={props.transfers}
          rowKey={(t, index) => t.id ?? `new-${index}`}
          emptyMessage={labels.noTransfers}
          language={language}
        />
      </section>
      {canEdit ? (
        <section className="panel form-panel transfer-form-panel">
          <PanelHeader eyebrow={labels.section} title={correcting ? labels.editTitle : labels.title} />
          <form ref={focus.formRef} className="stacked-form" onSubmit={submit} noValidate>
            <DateInput
              label={`${labels.date} *`}
              name="transferDate"
              required
              errorId={tie("date")}
              dateFormat={dateFormat}
              language={language}
              value={formatDisplayDate(form.date, dateFormat, language)}
              onChange={(date) => set({ date })}
            />
            <BalanceSelectField
              label={`${labels.fromFund} *`}
              name="transferFromFund"
              required
              errorId={tie("fromFund")}
              value={form.fromFund}
              onChange={(fromFund) => set({ fromFund })}
              options={fundOptions}
              balanceLabel={labels.availableFund}
              cents={props.fundHint}
              hint="fund"
            />
            <SelectField
              label={`${labels.toFund} *`}
              name="transferToFund"
              required
              errorId={tie("toFund")}
              value={form.toFund}
              onChange={(toFund) => set({ toFund })}
              options={fundOptions}
            />
            <BalanceSelectField
              label={`${labels.fromAccount} *`}
              name="transferFromAccount"
              required
              errorId={tie("fromAccount")}
              value={form.fromAccount}
              onChange={(fromAccount) => set({ fromAccount })}
              options={accountOptions}
              balanceLabel={labels.availableAccount}
              cents={props.accountHint}
              hint="account"
            />
            <SelectField
              label={`${labels.toAccount} *`}
              name="transferToAccount"
              required
              errorId={tie("toAccount")}
              value={form.toAccount}
              onChange={(toAccount) => set({ toAccount })}
              options={accountOptions}
            />
            <MoneyInput
              label={`${labels.amount} *`}
              name="transferAmount"
              required
              errorId={tie("amount")}
              placeholder="$0.00"
              value={form.amount}
              onChange={(amount) => set({ amount })}
            />
            <Field label={labels.reference} name="transferReference" value={form.reference} onChange={(reference) => set({ reference })} />
            <TextAreaField label={labels.notes} name="transferNotes" rows={3} value={form.notes} onChange={(notes) => set({ notes })} />
            <SaveButtons
              saveLabel={correcting ? labels.update : labels.save}
              editing={correcting}
              cancelLabel={labels.cancelEditing}
              onCancel={focus.cancel(props.onCancelEdit)}
            />
          </form>
        </section>
      ) : (
        <ViewerPanel eyebrow={labels.readOnly} title={labels.viewerAccess} help={labels.viewerHelp} />
      )}
    </div>
  );
}
