// The board tab of the Reports page: the month's board report, the core's
// summary with the fund and account period tables worked out here.
import { useMemo } from "react";
import { formatDateTime } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Language } from "../../ground/types";
import { closeStatusLabel, periodCell } from "../../csv";
import { ErrorLine, TableScroll } from "../../kit";
import { keptAccountPeriodTable, keptFundPeriodTable } from "../../period/kept";
import type { PeriodBalanceRow } from "../../period/tables";
import { boardSummaryText } from "../../reporting/boardSentence";
import { PageSizedTables, boardReportTop } from "../../print/PageSizedTables";
import { ReportLetterhead } from "../../reporting/ReportLetterhead";
import { boardReportLabels, reportsLabels } from "./labels";
import { MonthToolbar } from "./MonthToolbar";
import type { ReportsPageProps } from "./ReportsPage";

export interface BoardTabProps {
  page: ReportsPageProps;
  reportLanguage: Language;
  onReportLanguageChange: (language: Language) => void;
  printing: boolean;
  onPrint: () => void;
}

/** The fund and account period tables of the month, recomputed only when their inputs change. */
export function usePeriodTables(page: ReportsPageProps, unassigned: string) {
  const { funds, accounts, donations, expenses, internalTransfers, conferenceRemittances, selectedMonth } = page;
  return useMemo(() => {
    const lists = {
      donations,
      expenses,
      internalTransfers,
      conferenceRemittances,
      year: selectedMonth.year,
      month: selectedMonth.month,
      unassigned,
    };
    return { fundRows: keptFundPeriodTable({ ...lists, funds }), accountRows: keptAccountPeriodTable({ ...lists, accounts }) };
  }, [funds, accounts, donations, expenses, internalTransfers, conferenceRemittances, selectedMonth, unassigned]);
}

function PeriodTable({
  heading,
  above,
  first,
  rows,
  empty,
  labels,
}: {
  heading: string;
  above?: number;
  first: string;
  rows: readonly PeriodBalanceRow[];
  empty: string;
  labels: (typeof boardReportLabels)["English"];
}) {
  return (
    <TableScroll>
      <PageSizedTables
        heading={<h3>{heading}</h3>}
        above={above}
        head={
          <tr>
            <th>{first}</th>
            <th className="amount">{labels.beginningBalance}</th>
            <th className="amount">{labels.income}</th>
            <th className="amount">{labels.expenses}</th>
            <th className="amount">{labels.endingBalance}</th>
          </tr>
        }
        rows={rows}
        name={(row) => row.name}
        row={(row) => (
          <tr key={row.name}>
            <td>{row.name}</td>
            <td className="amount">{formatMoney(row.beginningBalanceCents)}</td>
            <td className="amount">{formatMoney(row.incomeCents)}</td>
            <td className="amount">{formatMoney(row.expenseCents)}</td>
            <td className="amount">{formatMoney(row.endingBalanceCents)}</td>
          </tr>
        )}
        empty={
          <tr>
            <td colSpan={5}>{empty}</td>
          </tr>
        }
      />
    </TableScroll>
  );
}

export function BoardTab({ page, reportLanguage, onReportLanguageChange, printing, onPrint }: BoardTabProps) {
  const labels = reportsLabels[page.language];
  const board = boardReportLabels[reportLanguage];
  const summary = page.monthlySummary;
  const { fundRows, accountRows } = usePeriodTables(page, board.unassigned);
  const cards: [string, string, string | null][] = summary
    ? [
        [board.totalIncome, formatMoney(summary.totalIncomeCents), null],
        [board.totalExpenses, formatMoney(summary.totalExpenseCents), null],
        [board.netActivity, formatMoney(summary.netCents), null],
        [
          board.closeStatus,
          closeStatusLabel(summary.closeStatus, reportLanguage),
          summary.closedAt !== ""
            ? `${board.closedAt} ${formatDateTime(summary.closedAt, page.dateFormat, reportLanguage)}`
            : board.notClosed,
        ],
      ]
    : [];

  return (
    <section className="panel page-panel board-report-panel">
      <div className="panel-header no-print">
        <div>
          <p className="eyebrow">{labels.boardTitle}</p>
          <h2>{labels.boardTitle}</h2>
        </div>
        <button type="button" className="primary" onClick={page.onLoadMonthlySummary}>
          {labels.calculateBoard}
        </button>
      </div>
      <MonthToolbar
        language={page.language}
        selectedMonth={page.selectedMonth}
        reportLanguage={reportLanguage}
        onSelectedMonthChange={page.onSelectedMonthChange}
        onReportLanguageChange={onReportLanguageChange}
      />
      <ErrorLine text={page.monthlySummaryError} className="no-print" />

      <article className={`printable-report ${printing ? "active-print-report" : "inactive-print-report"}`}>
        <ReportLetterhead
          profile={page.churchProfile}
          language={reportLanguage}
          title={board.title}
          period={periodCell(page.selectedMonth.year, page.selectedMonth.month)}
        />
        {summary ? (
          <>
            <p className="report-summary-text">{boardSummaryText(summary, reportLanguage)}</p>
            <div className="summary-grid board-summary-grid">
              {cards.map(([title, value, note]) => (
                <article className="summary-card" key={title}>
                  <span>{title}</span>
                  <strong>{value}</strong>
                  {note !== null && <small>{note}</small>}
                </article>
              ))}
            </div>
            <PeriodTable
              heading={board.balanceByFund}
              above={boardReportTop}
              first={board.fundDepartment}
              rows={fundRows}
              empty={board.noFundBalances}
              labels={board}
            />
            <PeriodTable
              heading={board.balanceByAccount}
              first={board.account}
              rows={accountRows}
              empty={board.noAccountActivity}
              labels={board}
            />
            {summary.closeNotes !== "" && (
              <section className="report-section">
                <h3>{board.notes}</h3>
                <p>{summary.closeNotes}</p>
              </section>
            )}
          </>
        ) : (
          <p className="muted-note">{labels.boardSubtitle}</p>
        )}
      </article>

      <div className="button-row no-print">
        <button
          type="button"
          disabled={!summary}
          onClick={() => page.onExportBoardCsv(reportLanguage, fundRows, accountRows)}
        >
          {labels.exportCsv}
        </button>
        <button type="button" className="primary" disabled={!summary} onClick={onPrint}>
          {labels.printSavePdf}
        </button>
      </div>
      <div className="button-row no-print">
        <button type="button" onClick={() => page.onNavigate("Monthly Close")}>
          {labels.goMonthlyClose}
        </button>
        <button type="button" onClick={() => page.onNavigate("Annual Close")}>
          {labels.goAnnualClose}
        </button>
        <button type="button" onClick={() => page.onNavigate("Annual Statements")}>
          {labels.goAnnualStatements}
        </button>
      </div>
    </section>
  );
}
