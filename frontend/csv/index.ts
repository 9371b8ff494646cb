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
