// The Monthly Close page: choose a month, calculate its summary, read the
// review, compare the fund and account tables, print or export the board
// report, and close the month (or reopen a closed one).
import { formatDateTime } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { ChurchProfile, Language, MonthlySummary } from "../../ground/types";
import { Field, SelectField } from "../../kit";
import type { SmartReviewItem } from "../../period/review";
import type { PeriodBalanceRow } from "../../period/tables";
import { boardReportTop } from "../../print/PageSizedTables";
import { boardSummaryText } from "../../reporting/boardSentence";
import { ReportLetterhead } from "../../reporting/ReportLetterhead";
import type { SelectedMonth } from "../../state";
import { ClosePageLayout, checklistSteps, reportTotals, summaryCards, useYearText } from "../../kit/close/ClosePageLayout";
import { ReportTable, ReviewBox, SubPanelTable, closeButtons, statusWord } from "../../kit/close/ClosePanels";
import { monthNames, monthlyCloseLabels } from "./labels";
import "../../kit/close/close.css";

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

/** "Close month" needs a loaded summary not closed and no critical review item; "Reopen" a closed one. */
export const monthButtons = closeButtons;

export function MonthlyClosePage(props: MonthlyClosePageProps) {
  const { language, dateFormat, selectedMonth, summary } = props;
  const labels = monthlyCloseLabels[language];
  const [yearText, setYearText] = useYearText(selectedMonth.year);
  const status = statusWord(summary?.closeStatus, labels);
  const enabled = monthButtons(props.canClose, summary, props.criticalItems.length);
  const columns = (first: string) => [
    first,
    labels.beginningBalance,
    labels.monthIncome,
    labels.monthExpenses,
    labels.endingBalance,
  ];
  // Their headers ("Beginning balance"...) are not among the shared table's money words: named here.
  const moneyColumns = [1, 2, 3, 4];
  const cells = (row: PeriodBalanceRow) => [
    row.name,
    formatMoney(row.beginningBalanceCents),
    formatMoney(row.incomeCents),
    formatMoney(row.expenseCents),
    formatMoney(row.endingBalanceCents),
  ];
  return (
    <ClosePageLayout
      language={language}
      kind="monthly"
      eyebrow={labels.guidedMonthlyWork}
      title={labels.monthlyCloseSummary}
      buttons={[
        { label: labels.calculateMonth, onClick: props.onLoadSummary, enabled: true, primary: true },
        { label: labels.printChecklist, onClick: props.onPrintChecklist, enabled: true },
        { label: labels.closeMonth, onClick: props.onCloseMonth, enabled: enabled.close },
        { label: labels.reopen, onClick: props.onReopenMonth, enabled: enabled.reopen },
      ]}
      fields={
        <>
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
        </>
      }
      readOnlyNote={props.canClose ? null : labels.readOnlyRole}
      error={props.error}
      review={
        <ReviewBox
          title={labels.smartReviewTitle}
          intro={props.reviewItems.length > 0 ? labels.reviewBeforeClosing : labels.smartReviewOk}
          items={props.reviewItems}
          blockedHelp={props.criticalItems.length > 0 ? labels.closeBlockedHelp : ""}
        />
      }
      checklist={{
        eyebrow: labels.printableChecklist,
        title: labels.monthlyCloseChecklist,
        steps: checklistSteps(labels),
      }}
      hasSummary={summary !== null}
      cards={summaryCards(
        summary,
        labels,
        [labels.postedDonationsThisMonth, labels.postedExpensesThisMonth, labels.incomeMinusExpenses],
        status,
        summary && summary.closedAt !== ""
          ? `${labels.closedAt} ${formatDateTime(summary.closedAt, dateFormat, language)}`
          : labels.monthCanStillBeEdited,
      )}
      tables={
        <>
          <SubPanelTable
            id="monthly-fund-table"
            eyebrow={labels.boardView}
            title={labels.balanceByFundDepartment}
            headers={columns(labels.fundDepartment)}
            rows={props.fundRows}
            cells={cells}
            emptyMessage={labels.noFundBalances}
            amountColumns={moneyColumns}
          />
          <SubPanelTable
            id="monthly-account-table"
            eyebrow={labels.depositView}
            title={labels.balanceByAccount}
            headers={columns(labels.account)}
            rows={props.accountRows}
            cells={cells}
            emptyMessage={labels.noAccountActivityThisMonth}
            amountColumns={moneyColumns}
          />
        </>
      }
      empty={{ eyebrow: labels.simpleWorkflow, title: labels.chooseMonth, text: labels.simpleWorkflowNote }}
      board={{
        eyebrow: labels.boardReportDraft,
        title: labels.executiveSummary,
        letterhead: (
          <ReportLetterhead
            profile={props.churchProfile}
            language={language}
            title={labels.monthlyBoardReport}
            period={`${monthNames[language][selectedMonth.month - 1] ?? selectedMonth.month} ${selectedMonth.year}`}
            showContact
          />
        ),
        sentence: summary ? boardSummaryText(summary, language) : "",
        totals: reportTotals(summary, labels, status),
        body: (
          <>
            <ReportTable
              heading={labels.balanceByFundDepartment}
              above={boardReportTop}
              columns={columns(labels.fundDepartment)}
              rows={props.fundRows.map(cells)}
              emptyMessage={labels.noFundBalances}
            />
            <ReportTable
              heading={labels.balanceByAccount}
              columns={columns(labels.account)}
              rows={props.accountRows.map(cells)}
              emptyMessage={labels.noAccountActivityThisMonth}
            />
          </>
        ),
        notesLabel: labels.notes,
        notes: summary?.closeNotes ?? "",
        footer: labels.preparedNote,
        noSummary: labels.calculateMonthForBoardSummary,
        exportCsv: labels.exportCsv,
        printSavePdf: labels.printSavePdf,
        onExportCsv: props.onExportCsv,
        onPrintReport: props.onPrintReport,
        csvNote: labels.csvNote,
      }}
    />
  );
}
