// The Annual Close page: choose a year, calculate its summary, read the
// blockers the core reports, print or export the annual board report, and
// close the year (or reopen a closed one).
import { formatDateTime } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { AnnualSummary, ChurchProfile, Language, MonthlyLineItem } from "../../ground/types";
import { Field } from "../../kit";
import { boardReportTop } from "../../print/PageSizedTables";
import { boardSummaryText } from "../../reporting/boardSentence";
import { ReportLetterhead } from "../../reporting/ReportLetterhead";
import { ClosePageLayout, checklistSteps, reportTotals, summaryCards, useYearText } from "../../kit/close/ClosePageLayout";
import { ReportTable, ReviewBox, SubPanelTable, closeButtons, statusWord } from "../../kit/close/ClosePanels";
import "../../kit/close/close.css";
import type { Blocker } from "./handlers";
import { monthRowName } from "./handlers";
import { annualCloseLabels } from "./labels";

export interface AnnualClosePageProps {
  language: Language;
  dateFormat: string;
  selectedYear: number;
  onSelectedYearChange: (year: number) => void;
  summary: AnnualSummary | null;
  error: string;
  blockers: readonly Blocker[];
  onLoadSummary: () => void;
  onCloseYear: () => void;
  onReopenYear: () => void;
  onPrintChecklist: () => void;
  onPrintReport: () => void;
  onExportCsv: () => void;
  churchProfile: ChurchProfile | null;
  canClose: boolean;
}

/** "Close year" needs a loaded summary not closed and no blocker; "Reopen year" a closed one. */
export const yearButtons = closeButtons;

export function AnnualClosePage(props: AnnualClosePageProps) {
  const { language, dateFormat, summary } = props;
  const labels = annualCloseLabels[language];
  const [yearText, setYearText] = useYearText(props.selectedYear);
  const status = statusWord(summary?.closeStatus, labels);
  const closedAtText = summary && summary.closedAt !== "" ? formatDateTime(summary.closedAt, dateFormat, language) : "";
  const enabled = yearButtons(props.canClose, summary, props.blockers.length);
  const monthCells = (item: MonthlyLineItem) => [monthRowName(item.name, language), formatMoney(item.totalCents)];
  const fundCells = (item: MonthlyLineItem) => [item.name, formatMoney(item.totalCents)];
  return (
    <ClosePageLayout
      language={language}
      kind="annual"
      eyebrow={labels.guidedAnnualWork}
      title={labels.annualCloseSummary}
      buttons={[
        { label: labels.calculateYear, onClick: props.onLoadSummary, enabled: true, primary: true },
        { label: labels.printChecklist, onClick: props.onPrintChecklist, enabled: true },
        { label: labels.closeYear, onClick: props.onCloseYear, enabled: enabled.close },
        { label: labels.reopenYear, onClick: props.onReopenYear, enabled: enabled.reopen },
      ]}
      fields={
        <>
          <Field
            label={labels.year}
            name="annualCloseYear"
            inputMode="numeric"
            value={yearText}
            onChange={(text) => props.onSelectedYearChange(Number(setYearText(text)))}
          />
          <Field label={labels.status} name="annualCloseStatus" value={status} readOnly onChange={() => {}} />
          <Field
            label={labels.closedAt}
            name="annualCloseClosedAt"
            value={closedAtText !== "" ? closedAtText : labels.notClosed}
            readOnly
            onChange={() => {}}
          />
        </>
      }
      readOnlyNote={props.canClose ? null : labels.readOnlyRole}
      error={props.error}
      review={
        summary !== null && (
          <ReviewBox
            title={labels.smartReviewTitle}
            intro={props.blockers.length > 0 ? labels.reviewBeforeClosing : labels.smartReviewOk}
            items={props.blockers}
            blockedHelp={props.blockers.length > 0 ? labels.closeBlockedHelp : ""}
          />
        )
      }
      checklist={{
        eyebrow: labels.printableChecklist,
        title: labels.annualCloseChecklist,
        steps: checklistSteps(labels),
      }}
      hasSummary={summary !== null}
      cards={summaryCards(
        summary,
        labels,
        [labels.postedDonationsThisYear, labels.postedExpensesThisYear, labels.incomeMinusExpenses],
        status,
        closedAtText !== "" ? `${labels.closedAt} ${closedAtText}` : labels.yearCanStillBeEdited,
      )}
      tables={
        summary && (
          <>
            <SubPanelTable
              id="annual-month-table"
              eyebrow={labels.yearFlow}
              title={labels.netByMonth}
              headers={[labels.month, labels.net]}
              rows={summary.byMonth}
              cells={monthCells}
              amountColumns={[1]}
            />
            <SubPanelTable
              id="annual-fund-table"
              eyebrow={labels.boardView}
              title={labels.incomeByFundDepartment}
              headers={[labels.fundDepartment, labels.total]}
              rows={summary.byFund}
              cells={fundCells}
              emptyMessage={labels.noIncomeThisYear}
              amountColumns={[1]}
            />
          </>
        )
      }
      empty={{ eyebrow: labels.yearEndWorkflow, title: labels.chooseYear, text: labels.yearEndNote }}
      board={{
        eyebrow: labels.boardReportDraft,
        title: labels.executiveSummary,
        letterhead: (
          <ReportLetterhead
            profile={props.churchProfile}
            language={language}
            title={labels.annualBoardReport}
            period={String(props.selectedYear)}
          />
        ),
        sentence: summary ? boardSummaryText(summary, language) : "",
        totals: reportTotals(summary, labels, status),
        body: summary && (
          <>
            <ReportTable
              heading={labels.netByMonth}
              above={boardReportTop}
              columns={[labels.month, labels.net]}
              rows={summary.byMonth.map(monthCells)}
              emptyMessage={labels.noIncomeThisYear}
            />
            <ReportTable
              heading={labels.incomeByFundDepartment}
              columns={[labels.fundDepartment, labels.total]}
              rows={summary.byFund.map(fundCells)}
              emptyMessage={labels.noIncomeThisYear}
            />
          </>
        ),
        notesLabel: labels.notes,
        notes: summary?.closeNotes ?? "",
        footer: null,
        noSummary: labels.calculateYearForBoardSummary,
        exportCsv: labels.exportCsv,
        printSavePdf: labels.printSavePdf,
        onExportCsv: props.onExportCsv,
        onPrintReport: props.onPrintReport,
        csvNote: null,
      }}
    />
  );
}
