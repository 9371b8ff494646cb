// The remittance form of the conference tab: one check to the conference
// split into fund lines, with the balances available through the form's
// date. In a closed month the form gives way to the closed-month block.
import { accountBalanceThrough, fundBalanceThrough } from "../../ground/balances";
import { formatDisplayDate, parseDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Language } from "../../ground/types";
import { BalanceNote, DateInput, ErrorLine, Field, MoneyInput, SelectField, TextAreaField } from "../../kit";
import { remittanceFault } from "../remittances/handlers";
import { accountChoices, checkTotalCents, conferenceFundChoices, formatAmountInput } from "./derive";
import { conferenceReportLabels, reportsInlineTexts, reportsLabels } from "./labels";
import type { ReportsPageProps } from "./ReportsPage";

export interface RemittanceFormPanelProps {
  page: ReportsPageProps;
  /** The first day of the selected month. */
  monthStart: string;
  reportLanguage: Language;
}

export function RemittanceFormPanel({ page, monthStart, reportLanguage }: RemittanceFormPanelProps) {
  const labels = conferenceReportLabels[reportLanguage];
  const inline = reportsInlineTexts[page.language];
  const form = page.newConferenceRemittance;
  const formDate = parseDisplayDate(form.date, page.dateFormat, page.language) ?? form.date;
  const blocked = page.isDateInClosedMonth(monthStart) || page.isDateInClosedMonth(formDate);
  const lists = {
    throughDate: formDate,
    donations: page.donations,
    expenses: page.expenses,
    internalTransfers: page.internalTransfers,
    conferenceRemittances: page.conferenceRemittances,
  };
  const accountAvailable =
    form.account === "" ? null : accountBalanceThrough({ ...lists, account: form.account, accounts: page.accounts });
  const select = { value: "", label: labels.select };
  const change = (changes: Partial<typeof form>) => page.onConferenceRemittanceChange({ ...form, ...changes });
  // The field the error line speaks of is marked invalid and described by it.
  const fault = remittanceFault(form, page.conferenceRemittanceError, page.dateFormat, page.language);
  const tie = (field: string) => (fault === field ? "remittance-error" : undefined);

  return (
    <section className="panel form-panel remittance-form-panel">
      <p className="eyebrow">{reportsLabels[page.language].conferenceTitle}</p>
      <h3>{labels.remittanceTitle}</h3>
      <ErrorLine text={page.conferenceRemittanceError} id="remittance-error" />
      {blocked && (
        <div className="error-message closed-month-block">
          <strong>{inline.closedMonth}</strong>
          <p>{inline.closedMonthNote}</p>
          <button type="button" onClick={() => page.onOpenMonthlyClose(monthStart)}>
            {inline.goMonthlyClose}
          </button>
        </div>
      )}
      {!page.canCreateConferenceRemittance && <p className="muted-note">{labels.readOnly}</p>}
      {page.canCreateConferenceRemittance && !blocked && (
        <form
          className="stacked-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            page.onCreateConferenceRemittance();
          }}
        >
          <DateInput
            label={`${labels.date} *`}
            name="remittanceDate"
            required
            errorId={tie("date")}
            dateFormat={page.dateFormat}
            language={page.language}
            value={formatDisplayDate(form.date, page.dateFormat, page.language)}
            onChange={(date) => change({ date })}
          />
          <SelectField
              label={`${labels.account} *`}
              name="remittanceAccount"
              required
              errorId={tie("account")}
              value={form.account}
              options={[select, ...accountChoices(page.accounts).map((a) => ({ value: a.name, label: a.name }))]}
              onChange={(account) => change({ account })}
            />
          <BalanceNote label={inline.availableInAccount} cents={accountAvailable} name="account-available" />
          <Field
            label={`${labels.recipient} *`}
            name="remittanceRecipient"
            required
            errorId={tie("recipient")}
            value={form.recipient}
            onChange={(recipient) => change({ recipient })}
          />
          <Field
            label={labels.reference}
            name="remittanceReference"
            value={form.reference}
            onChange={(reference) => change({ reference })}
          />
          <TextAreaField
            label={labels.notes}
            name="remittanceNotes"
            rows={2}
            value={form.notes}
            onChange={(notes) => change({ notes })}
          />
          <div className="sub-panel remittance-lines">
            <div className="panel-header">
              <div>
                <p className="eyebrow">{labels.lines}</p>
                <h4>{`${labels.checkTotal}: ${formatMoney(checkTotalCents(form))}`}</h4>
              </div>
              <button type="button" onClick={page.onAddConferenceRemittanceLine}>
                {labels.addLine}
              </button>
            </div>
            {form.lines.map((line, index) => (
              <div className="inline-grid remittance-line" key={index}>
                <div className="field-with-note">
                  <SelectField
                    label={`${labels.fund} *`}
                    name={`remittanceLineFund-${index}`}
                    required
                    errorId={tie(`lineFund-${index}`)}
                    value={line.fund}
                    options={[
                      select,
                      ...conferenceFundChoices(page.funds).map((f) => ({ value: f.name, label: f.name })),
                    ]}
                    onChange={(fund) => page.onConferenceRemittanceLineChange(index, { fund })}
                  />
                  <BalanceNote
                    label={inline.availableInFund}
                    cents={line.fund === "" ? null : fundBalanceThrough({ ...lists, fund: line.fund, funds: page.funds })}
                    name={`fund-available-${index}`}
                  />
                </div>
                <MoneyInput
                  label={`${labels.amount} *`}
                  name={`remittanceLineAmount-${index}`}
                  required
                  errorId={tie(`lineAmount-${index}`)}
                  placeholder="$0.00"
                  value={line.amount}
                  onChange={(amount) => page.onConferenceRemittanceLineChange(index, { amount })}
                  onBlur={(event) =>
                    page.onConferenceRemittanceLineChange(index, { amount: formatAmountInput(event.target.value) })
                  }
                />
                <Field
                  label={labels.notes}
                  name={`remittanceLineNotes-${index}`}
                  value={line.notes}
                  onChange={(notes) => page.onConferenceRemittanceLineChange(index, { notes })}
                />
                <button type="button" onClick={() => page.onRemoveConferenceRemittanceLine(index)}>
                  {labels.removeLine}
                </button>
              </div>
            ))}
          </div>
          <button type="submit" className="primary full-width">
            {labels.saveRemittance}
          </button>
        </form>
      )}
    </section>
  );
}
