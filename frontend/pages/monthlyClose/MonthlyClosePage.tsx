// The Monthly Close page: choose a month, calculate its summary, read the
// review, compare the fund and account tables, print or export the board
// report, and close the month (or reopen a closed one).
import { useState } from "react";
import { formatDateTime } from "../../frame/dates";
import { formatMoney } from "../../frame/money";
import type { ChurchProfile, Language, MonthlySummary } from "../../frame/types";
import { DataTable, ErrorLine, Field, SelectField } from "../../kit";
import { langAttribute } from "../../kit/labelTable";
import type { SmartReviewItem } from "../../period/review";
import type { PeriodBalanceRow } from "../../period/tables";
import { boardSummaryText } from "../../reporting/boardSentence";
import { ReportLetterhead } from "../../reporting/ReportLetterhead";
import type { SelectedMonth } from "../../state";
import { Checklist, ReportTable, ReportTotals, ReviewBox, SummaryCard, statusWord } from "./ClosePanels";
import { monthNames, monthlyCloseLabels } from "./labels";
import "./close.css";

export interface MonthlyClosePageProps {
  language: Language;
  dateFormat: string;
  selectedMonth: SelectedMonth;
  onSelectedMonthChange: (month: SelectedMonth) => void;
  summary: MonthlySummary | null;
  error: string;
  onLoadSummary: () => void;
  onCloseMonth: () => void;
  onReopenMonth: () => void;
  onPrintChecklist: () => void;
  onPrintReport: () => void;
  onExportCsv: () => void;
  churchProfile: ChurchProfile | null;
  reviewItems: readonly SmartReviewItem[];
  criticalItems: readonly SmartReviewItem[];
  fundRows: readonly PeriodBalanceRow[];
  accountRows: readonly PeriodBalanceRow[];
  canClose: boolean;
}

const monthOptions = Array.from({ length: 12 }, (_, index) => ({ value: String(index + 1), label: String(index + 1) }));

/** The year field keeps what is typed while it reads as the year held. */
export function useYearText(year: number): [string, (text: string) => string] {
  const [draft, setDraft] = useState(String(year));
  const shown = Number(draft) === year || (Number.isNaN(year) && Number.isNaN(Number(draft))) ? draft : String(year);
  return [shown, (text: string) => (setDraft(text), text)];
}

export function MonthlyClosePage(props: MonthlyClosePageProps) {
  const { language, dateFormat, selectedMonth, summary, churchProfile } = props;
  const labels = monthlyCloseLabels[language];
  const [yearText, setYearText] = useYearText(selectedMonth.year);
  const status = statusWord(summary?.closeStatus, labels);
  const canCloseMonth =
    props.canClose && summary !== null && summary.closeStatus !== "closed" && props.criticalItems.length === 0;
  const canReopen = props.canClose && summary !== null && summary.closeStatus === "closed";
  const checklist = [
    labels.checklist1,
    labels.checklist2,
    labels.checklist3,
    labels.checklist4,
    labels.checklist5,
    labels.checklist6,
    labels.checklist7,
    labels.checklist8,
  ];
  const balanceColumns = (first: string) => [
    { header: first, cell: (row: PeriodBalanceRow) => row.name },
    { header: labels.beginningBalance, cell: (row: PeriodBalanceRow) => formatMoney(row.beginningBalanceCents) },
    { header: labels.monthIncome, cell: (row: PeriodBalanceRow) => formatMoney(row.incomeCents) },
    { header: labels.monthExpenses, cell: (row: PeriodBalanceRow) => formatMoney(row.expenseCents) },
    { header: labels.endingBalance, cell: (row: PeriodBalanceRow) => formatMoney(row.endingBalanceCents) },
  ];
  const reportRows = (rows: readonly PeriodBalanceRow[]) =>
    rows.map((row) => [
      row.name,
      formatMoney(row.beginningBalanceCents),
      formatMoney(row.incomeCents),
      formatMoney(row.expenseCents),
      formatMoney(row.endingBalanceCents),
    ]);
  const reportColumns = (first: string) => [
    first,
    labels.beginningBalance,
    labels.monthIncome,
    labels.monthExpenses,
    labels.endingBalance,
  ];
  const rowKey = (row: PeriodBalanceRow, index: number) => `${index}:${row.name}`;

  return (
    <div className="content-grid close-page monthly-close-page" lang={langAttribute(language)}>
      <section className="panel page-panel" aria-labelledby="monthly-close-title">
        <div className="panel-header">
          <div>
            <p className="eyebrow">{labels.guidedMonthlyWork}</p>
            <h2 id="monthly-close-title">{labels.monthlyCloseSummary}</h2>
          </div>
          <div className="close-actions">
            <button type="button" className="primary" onClick={props.onLoadSummary}>
              {labels.calculateMonth}
            </button>
            <button type="button" onClick={props.onPrintChecklist}>
              {labels.printChecklist}
            </button>
            <button type="button" onClick={props.onCloseMonth} disabled={!canCloseMonth}>
              {labels.closeMonth}
            </button>
            <button type="button" onClick={props.onReopenMonth} disabled={!canReopen}>
              {labels.reopen}
            </button>
          </div>
        </div>

        <div className="toolbar three-columns">
          <Field
            label={labels.year}
            name="monthlyCloseYear"
            inputMode="numeric"
            value={yearText}
            onChange={(text) =>
              props.onSelectedMonthChange({ year: Number(setYearText(text)), month: selectedMonth.month })
            }
          />
          <SelectField
            label={labels.month}
            name="monthlyCloseMonth"
            value={String(selectedMonth.month)}
            options={monthOptions}
            onChange={(value) => props.onSelectedMonthChange({ year: selectedMonth.year, month: Number(value) })}
          />
          <Field label={labels.status} name="monthlyCloseStatus" value={status} readOnly onChange={() => {}} />
        </div>

        {!props.canClose && <p className="helper-text read-only-note">{labels.readOnlyRole}</p>}
        <ErrorLine text={props.error} />

        <ReviewBox
          title={labels.smartReviewTitle}
          intro={props.reviewItems.length > 0 ? labels.reviewBeforeClosing : labels.smartReviewOk}
          items={props.reviewItems}
          blockedHelp={props.criticalItems.length > 0 ? labels.closeBlockedHelp : ""}
        />

        <Checklist
          printClass="monthly-checklist"
          eyebrow={labels.printableChecklist}
          title={labels.monthlyCloseChecklist}
          steps={checklist}
          printOnly={summary === null}
        />

        {summary !== null ? (
          <>
            <div className="summary-grid close-summary-grid">
              <SummaryCard
                title={labels.totalIncome}
                value={formatMoney(summary.totalIncomeCents)}
                note={labels.postedDonationsThisMonth}
              />
              <SummaryCard
                title={labels.totalExpenses}
                value={formatMoney(summary.totalExpenseCents)}
                note={labels.postedExpensesThisMonth}
              />
              <SummaryCard title={labels.net} value={formatMoney(summary.netCents)} note={labels.incomeMinusExpenses} />
              <SummaryCard
                title={labels.closeStatus}
                value={status}
                note={
                  summary.closedAt !== ""
                    ? `${labels.closedAt} ${formatDateTime(summary.closedAt, dateFormat, language)}`
                    : labels.monthCanStillBeEdited
                }
              />
            </div>
            <div className="close-tables">
              <section className="sub-panel" aria-labelledby="monthly-fund-table">
                <p className="eyebrow">{labels.boardView}</p>
                <h3 id="monthly-fund-table">{labels.balanceByFundDepartment}</h3>
                <DataTable
                  columns={balanceColumns(labels.fundDepartment)}
                  rows={props.fundRows}
                  rowKey={rowKey}
                  emptyMessage={labels.noFundBalances}
                />
              </section>
              <section className="sub-panel" aria-labelledby="monthly-account-table">
                <p className="eyebrow">{labels.depositView}</p>
                <h3 id="monthly-account-table">{labels.balanceByAccount}</h3>
                <DataTable
                  columns={balanceColumns(labels.account)}
                  rows={props.accountRows}
                  rowKey={rowKey}
                  emptyMessage={labels.noAccountActivityThisMonth}
                />
              </section>
            </div>
          </>
        ) : (
          <div className="empty-state close-empty">
            <p className="eyebrow">{labels.simpleWorkflow}</p>
            <h3>{labels.chooseMonth}</h3>
            <p>{labels.simpleWorkflowNote}</p>
          </div>
        )}
      </section>

      <section className="panel form-panel board-report-panel" aria-labelledby="monthly-board-title">
        <div className="no-print">
          <p className="eyebrow">{labels.boardReportDraft}</p>
          <h2 id="monthly-board-title">{labels.executiveSummary}</h2>
        </div>
        <article className="printable-report">
          <ReportLetterhead
            profile={churchProfile}
            language={language}
            title={labels.monthlyBoardReport}
            period={`${monthNames[language][selectedMonth.month - 1] ?? selectedMonth.month} ${selectedMonth.year}`}
            showContact
          />
          {summary !== null ? (
            <>
              <p className="report-summary">{boardSummaryText(summary, language)}</p>
              <ReportTotals
                totals={[
                  [labels.totalIncome, formatMoney(summary.totalIncomeCents)],
                  [labels.totalExpenses, formatMoney(summary.totalExpenseCents)],
                  [labels.netActivity, formatMoney(summary.netCents)],
                  [labels.closeStatus, status],
                ]}
              />
              <h3>{labels.balanceByFundDepartment}</h3>
              <ReportTable
                columns={reportColumns(labels.fundDepartment)}
                rows={reportRows(props.fundRows)}
                emptyMessage={labels.noFundBalances}
              />
              <h3>{labels.balanceByAccount}</h3>
              <ReportTable
                columns={reportColumns(labels.account)}
                rows={reportRows(props.accountRows)}
                emptyMessage={labels.noAccountActivityThisMonth}
              />
              {summary.closeNotes !== "" && (
                <p className="report-notes">
                  <strong>{labels.notes}</strong> {summary.closeNotes}
                </p>
              )}
              <p className="report-footer">{labels.preparedNote}</p>
            </>
          ) : (
            <p className="muted-note">{labels.calculateMonthForBoardSummary}</p>
          )}
        </article>
        <div className="no-print report-buttons">
          <button type="button" className="full-width" onClick={props.onExportCsv} disabled={summary === null}>
            {labels.exportCsv}
          </button>
          <button type="button" className="primary full-width" onClick={props.onPrintReport} disabled={summary === null}>
            {labels.printSavePdf}
          </button>
        </div>
        <p className="no-print helper-text">{labels.csvNote}</p>
      </section>
    </div>
  );
}
