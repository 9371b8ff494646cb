// The conference tab of the Reports page: the printable conference report of
// the month, the remittance form and the month's recorded batches.
import { formatDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { ConferenceRemittanceBatch, Language } from "../../ground/types";
import { periodCell } from "../../csv";
import { DataTable, ErrorLine, TableScroll, type DataColumn } from "../../kit";
import { monthWindow } from "../../period/tables";
import { ReportLetterhead } from "../../reporting/ReportLetterhead";
import { conferenceReportLabels, reportsInlineTexts, reportsLabels } from "./labels";
import { MonthToolbar } from "./MonthToolbar";
import { ofMonth, pendingCents, remittedCents } from "./derive";
import { RemittanceFormPanel } from "./RemittanceFormPanel";
import type { ReportsPageProps } from "./ReportsPage";

export interface ConferenceTabProps {
  page: ReportsPageProps;
  reportLanguage: Language;
  onReportLanguageChange: (language: Language) => void;
  printing: boolean;
  onPrint: () => void;
}

const batchFunds = (batch: ConferenceRemittanceBatch) => batch.lines.map((line) => line.fund).join(", ");
const referenceText = (reference: string) => (reference === "" ? "—" : reference);

export function ConferenceTab({ page, reportLanguage, onReportLanguageChange, printing, onPrint }: ConferenceTabProps) {
  const labels = reportsLabels[page.language];
  const inline = reportsInlineTexts[page.language];
  const report = conferenceReportLabels[reportLanguage];
  const month = page.selectedMonth;
  const loaded = page.conferenceReport;
  const batches = ofMonth(page.conferenceRemittanceBatches, month);
  const remitted = remittedCents(month, page.conferenceRemittances, page.conferenceRemittanceBatches);
  const monthStart = monthWindow(month.year, month.month).start;

  const historyColumns: DataColumn<ConferenceRemittanceBatch>[] = [
    { header: report.date, cell: (b) => formatDisplayDate(b.date, page.dateFormat, page.language) },
    { header: report.fund, cell: batchFunds },
    { header: report.account, cell: (b) => b.account },
    { header: report.recipient, cell: (b) => b.recipient },
    { header: report.reference, cell: (b) => referenceText(b.reference) },
    { header: report.amount, amount: true, cell: (b) => formatMoney(b.totalCents) },
  ];
  if (page.canCreateConferenceRemittance) {
    historyColumns.push({
      header: report.action,
      cell: (b) =>
        page.isDateInClosedMonth(b.date) ? (
          <div className="row-actions">
            <button type="button" onClick={() => page.onOpenMonthlyClose(b.date)}>
              {inline.goMonthlyClose}
            </button>
            <small className="muted-note">{inline.monthClosedRow}</small>
          </div>
        ) : (
          <button type="button" className="danger compact-button" onClick={() => page.onVoidConferenceRemittanceBatch(b)}>
            {report.voidRemittance}
          </button>
        ),
    });
  }

  return (
    <section className="panel page-panel conference-report-panel">
      <div className="panel-header no-print">
        <div>
          <p className="eyebrow">{labels.conferenceTitle}</p>
          <h2>{inline.totalToSend}</h2>
        </div>
        <button type="button" className="primary" onClick={page.onLoadConferenceReport}>
          {labels.calculate}
        </button>
      </div>
      <MonthToolbar
        language={page.language}
        selectedMonth={month}
        reportLanguage={reportLanguage}
        onSelectedMonthChange={page.onSelectedMonthChange}
        onReportLanguageChange={onReportLanguageChange}
      />
      <ErrorLine text={page.conferenceReportError} className="no-print" />

      <article className={`printable-report ${printing ? "active-print-report" : "inactive-print-report"}`}>
        <ReportLetterhead
          profile={page.churchProfile}
          language={reportLanguage}
          title={report.title}
          period={periodCell(month.year, month.month)}
        />
        {loaded && (
          <>
            <div className="summary-grid conference-summary-grid">
              <article className="summary-card">
                <span>{report.totalToSend}</span>
                <strong>{formatMoney(loaded.totalCents)}</strong>
                <small>{report.description}</small>
              </article>
              <article className="summary-card">
                <span>{report.totalRemitted}</span>
                <strong>{formatMoney(remitted)}</strong>
                <small>{report.remittanceHistory}</small>
              </article>
              <article className="summary-card">
                <span>{report.pendingBalance}</span>
                <strong>{formatMoney(pendingCents(loaded.totalCents, remitted))}</strong>
                <small>{report.pendingBalance}</small>
              </article>
            </div>
            <TableScroll>
              <table className="report-table">
                <thead>
                  <tr>
                    <th>{report.fund}</th>
                    <th className="amount">{report.amount}</th>
                  </tr>
                </thead>
                <tbody>
                  {loaded.byFund.length === 0 ? (
                    <tr>
                      <td colSpan={2}>{report.noFunds}</td>
                    </tr>
                  ) : (
                    loaded.byFund.map((line) => (
                      <tr key={line.name}>
                        <td>{line.name}</td>
                        <td className="amount">{formatMoney(line.totalCents)}</td>
                      </tr>
                    ))
                  )}
                </tbody>
              </table>
            </TableScroll>
            <section className="report-section">
              <h3>{report.remittanceHistory}</h3>
              <TableScroll>
              <table className="report-table">
                <thead>
                  <tr>
                    <th>{report.date}</th>
                    <th>{report.fund}</th>
                    <th>{report.account}</th>
                    <th>{report.recipient}</th>
                    <th>{report.reference}</th>
                    <th className="amount">{report.amount}</th>
                  </tr>
                </thead>
                <tbody>
                  {batches.length === 0 ? (
                    <tr>
                      <td colSpan={6}>{report.noRemittances}</td>
                    </tr>
                  ) : (
                    batches.map((batch) => (
                      <tr key={batch.id ?? `${batch.date}-${batch.reference}`}>
                        <td className="date">{formatDisplayDate(batch.date, page.dateFormat, reportLanguage)}</td>
                        <td>{batchFunds(batch)}</td>
                        <td>{batch.account}</td>
                        <td>{batch.recipient}</td>
                        <td>{referenceText(batch.reference)}</td>
                        <td className="amount">{formatMoney(batch.totalCents)}</td>
                      </tr>
                    ))
                  )}
                </tbody>
              </table>
              </TableScroll>
            </section>
          </>
        )}
      </article>

      <div className="content-grid donations-layout no-print">
        <RemittanceFormPanel page={page} monthStart={monthStart} reportLanguage={reportLanguage} />
        <section className="panel page-panel remittance-history">
          <p className="eyebrow">{labels.conferenceTitle}</p>
          <h3>{report.remittanceHistory}</h3>
          <DataTable
            columns={historyColumns}
            rows={batches}
            rowKey={(batch) => batch.id ?? `${batch.date}-${batch.reference}`}
            emptyMessage={report.noRemittances}
          />
        </section>
      </div>

      <div className="button-row no-print">
        <button type="button" disabled={!loaded} onClick={() => page.onExportConferenceCsv(reportLanguage)}>
          {labels.exportCsv}
        </button>
        <button type="button" className="primary" disabled={!loaded} onClick={onPrint}>
          {labels.printSavePdf}
        </button>
      </div>
    </section>
  );
}
