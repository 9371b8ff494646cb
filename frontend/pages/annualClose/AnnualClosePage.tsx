// The Annual Close page: choose a year, calculate its summary, read the
// blockers the core reports, print or export the annual board report, and
// close the year (or reopen a closed one).
import { formatDateTime } from "../../frame/dates";
import { formatMoney } from "../../frame/money";
import type { AnnualSummary, ChurchProfile, Language, MonthlyLineItem } from "../../frame/types";
import { DataTable, ErrorLine, Field } from "../../kit";
import { langAttribute } from "../../kit/labelTable";
import { boardSummaryText } from "../../reporting/boardSentence";
import { ReportLetterhead } from "../../reporting/ReportLetterhead";
import { Checklist, ReportTable, ReportTotals, ReviewBox, SummaryCard, statusWord } from "../monthlyClose/ClosePanels";
import { useYearText } from "../monthlyClose/MonthlyClosePage";
import "../monthlyClose/close.css";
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

export function AnnualClosePage(props: AnnualClosePageProps) {
  const { language, dateFormat, summary, churchProfile } = props;
  const labels = annualCloseLabels[language];
  const [yearText, setYearText] = useYearText(props.selectedYear);
  const status = statusWord(summary?.closeStatus, labels);
  const closedAtText = summary && summary.closedAt !== "" ? formatDateTime(summary.closedAt, dateFormat, language) : "";
  const canCloseYear = props.canClose && summary !== null && summary.closeStatus !== "closed" && props.blockers.length === 0;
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
  const itemKey = (item: MonthlyLineItem, index: number) => `${index}:${item.name}`;

  return (
    <div className="content-grid close-page annual-close-page" lang={langAttribute(language)}>
      <section className="panel page-panel" aria-labelledby="annual-close-title">
        <div className="panel-header">
          <div>
            <p className="eyebrow">{labels.guidedAnnualWork}</p>
            <h2 id="annual-close-title">{labels.annualCloseSummary}</h2>
          </div>
          <div className="close-actions">
            <button type="button" className="primary" onClick={props.onLoadSummary}>
              {labels.calculateYear}
            </button>
            <button type="button" onClick={props.onPrintChecklist}>
              {labels.printChecklist}
            </button>
            <button type="button" onClick={props.onCloseYear} disabled={!canCloseYear}>
              {labels.closeYear}
            </button>
            <button type="button" onClick={props.onReopenYear} disabled={!canReopen}>
              {labels.reopenYear}
            </button>
          </div>
        </div>

        <div className="toolbar three-columns">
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
        </div>

        {!props.canClose && <p className="helper-text read-only-note">{labels.readOnlyRole}</p>}
        <ErrorLine text={props.error} />

        {summary !== null && (
          <ReviewBox
            title={labels.smartReviewTitle}
            intro={props.blockers.length > 0 ? labels.reviewBeforeClosing : labels.smartReviewOk}
            items={props.blockers}
            blockedHelp={props.blockers.length > 0 ? labels.closeBlockedHelp : ""}
          />
        )}

        <Checklist
          printClass="annual-checklist"
          eyebrow={labels.printableChecklist}
          title={labels.annualCloseChecklist}
          steps={checklist}
          printOnly={summary === null}
        />

        {summary !== null ? (
          <>
            <div className="summary-grid close-summary-grid">
              <SummaryCard
                title={labels.totalIncome}
                value={formatMoney(summary.totalIncomeCents)}
                note={labels.postedDonationsThisYear}
              />
              <SummaryCard
                title={labels.totalExpenses}
                value={formatMoney(summary.totalExpenseCents)}
                note={labels.postedExpensesThisYear}
              />
              <SummaryCard title={labels.net} value={formatMoney(summary.netCents)} note={labels.incomeMinusExpenses} />
              <SummaryCard
                title={labels.closeStatus}
                value={status}
                note={closedAtText !== "" ? `${labels.closedAt} ${closedAtText}` : labels.yearCanStillBeEdited}
              />
            </div>
            <div className="close-tables">
              <section className="sub-panel" aria-labelledby="annual-month-table">
                <p className="eyebrow">{labels.yearFlow}</p>
                <h3 id="annual-month-table">{labels.netByMonth}</h3>
                <DataTable
                  columns={[
                    { header: labels.month, cell: (item: MonthlyLineItem) => monthRowName(item.name, language) },
                    { header: labels.net, amount: true, cell: (item: MonthlyLineItem) => formatMoney(item.totalCents) },
                  ]}
                  rows={summary.byMonth}
                  rowKey={itemKey}
                />
              </section>
              <section className="sub-panel" aria-labelledby="annual-fund-table">
                <p className="eyebrow">{labels.boardView}</p>
                <h3 id="annual-fund-table">{labels.incomeByFundDepartment}</h3>
                <DataTable
                  columns={[
                    { header: labels.fundDepartment, cell: (item: MonthlyLineItem) => item.name },
                    { header: labels.total, amount: true, cell: (item: MonthlyLineItem) => formatMoney(item.totalCents) },
                  ]}
                  rows={summary.byFund}
                  rowKey={itemKey}
                  emptyMessage={labels.noIncomeThisYear}
                />
              </section>
            </div>
          </>
        ) : (
          <div className="empty-state close-empty">
            <p className="eyebrow">{labels.yearEndWorkflow}</p>
            <h3>{labels.chooseYear}</h3>
            <p>{labels.yearEndNote}</p>
          </div>
        )}
      </section>

      <section className="panel form-panel board-report-panel" aria-labelledby="annual-board-title">
        <div className="no-print">
          <p className="eyebrow">{labels.boardReportDraft}</p>
          <h2 id="annual-board-title">{labels.executiveSummary}</h2>
        </div>
        <article className="printable-report">
          <ReportLetterhead
            profile={churchProfile}
            language={language}
            title={labels.annualBoardReport}
            period={String(props.selectedYear)}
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
              <h3>{labels.netByMonth}</h3>
              <ReportTable
                columns={[labels.month, labels.net]}
                rows={summary.byMonth.map((item) => [monthRowName(item.name, language), formatMoney(item.totalCents)])}
                emptyMessage={labels.noIncomeThisYear}
              />
              <h3>{labels.incomeByFundDepartment}</h3>
              <ReportTable
                columns={[labels.fundDepartment, labels.total]}
                rows={summary.byFund.map((item) => [item.name, formatMoney(item.totalCents)])}
                emptyMessage={labels.noIncomeThisYear}
              />
              {summary.closeNotes !== "" && (
                <p className="report-notes">
                  <strong>{labels.notes}</strong> {summary.closeNotes}
                </p>
              )}
            </>
          ) : (
            <p className="muted-note">{labels.calculateYearForBoardSummary}</p>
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
      </section>
    </div>
  );
}
