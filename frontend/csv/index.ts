// The CSV exports of the front end. Common rules and export paths in
// common.ts; one file per format.
export {
  csvCell,
  csvText,
  csvDialogFilters,
  downloadTextFile,
  formatCentsPlain,
  saveCsvWithDialog,
  utcDateText,
  type CsvExportAudit,
  type CsvValue,
} from "./common";
export {
  auditActionLabel,
  auditEntityIdText,
  auditEntityLabel,
  auditLogCsvFileName,
  auditLogCsvText,
  auditSummaryCsvText,
  exportAuditLogCsv,
} from "./auditLog";
export {
  conferenceReportCsvFileName,
  conferenceReportCsvText,
  exportConferenceReportCsv,
  periodCell,
  reportChurchName,
  type ConferenceReportFigures,
} from "./conferenceReport";
export {
  annualBoardCsvFileName,
  annualBoardCsvText,
  closeStatusLabel,
  exportAnnualBoardCsv,
  exportMonthlyBoardCsv,
  monthlyBoardCsvFileName,
  monthlyBoardCsvLabels,
  monthlyBoardCsvText,
} from "./boardReports";
export {
  exportStatementDetailCsv,
  exportStatementSummaryCsv,
  statementDetailCsvText,
  statementSummaryCsvText,
} from "./statements";
