// The Audit Log page: the newest entries on request, the hidden journal's
// check for an Admin, and the CSV export of what is loaded.
import { formatDateTime } from "../../ground/dates";
import type { AuditJournalIntegrityResult, AuditLogEntry, Language } from "../../ground/types";
import { DataTable, ErrorLine, type DataColumn } from "../../kit";
import { auditDisplayText } from "./displayText";
import "./auditLog.css";
import { auditLogLabels } from "./labels";

export interface AuditLogPageProps {
  language: Language;
  dateFormat: string;
  /** Null until the first load: nothing is loaded on opening the page. */
  auditLogs: readonly AuditLogEntry[] | null;
  error: string;
  journalIntegrity: AuditJournalIntegrityResult | null;
  journalIntegrityError: string;
  canVerifyJournal: boolean;
  onLoad: () => void;
  onVerifyJournal: () => void;
  onExportCsv: () => void;
}

const jsonCell = (json: string) => (json === "" ? "—" : <code>{json}</code>);

export function AuditLogPage(props: AuditLogPageProps) {
  const { language, dateFormat, auditLogs, journalIntegrity, canVerifyJournal } = props;
  const labels = auditLogLabels[language];
  const rows = auditLogs ?? [];
  const columns: DataColumn<AuditLogEntry>[] = [
    { header: labels.date, nowrap: true, cell: (entry) => formatDateTime(entry.createdAt, dateFormat, language) },
    { header: labels.action, cell: (entry) => auditDisplayText(entry.action, language) },
    { header: labels.entity, cell: (entry) => auditDisplayText(entry.entityType, language) },
    { header: labels.summary, cell: (entry) => auditDisplayText(entry.summary, language) },
    { header: labels.before, cell: (entry) => jsonCell(entry.beforeJson) },
    { header: labels.after, cell: (entry) => jsonCell(entry.afterJson) },
  ];

  return (
    <section className="panel page-panel audit-log-page">
      <div className="panel-header">
        <div>
          <p className="eyebrow">{labels.auditTrail}</p>
          <h2>{labels.auditLog}</h2>
          {canVerifyJournal && <p className="muted-note">{labels.integrityHelp}</p>}
        </div>
        <div className="row-actions">
          <button type="button" onClick={props.onLoad}>
            {labels.loadAudit}
          </button>
          {canVerifyJournal && (
            <button type="button" onClick={props.onVerifyJournal}>
              {labels.verifyJournal}
            </button>
          )}
          <button type="button" onClick={props.onExportCsv} disabled={rows.length === 0}>
            {labels.exportCsv}
          </button>
        </div>
      </div>
      {canVerifyJournal && journalIntegrity && (
        <div
          className={journalIntegrity.isValid ? "success-message journal-result" : "error-message journal-result"}
          role="status"
        >
          <strong>{journalIntegrity.isValid ? labels.integrityOk : labels.integrityProblem}</strong>
          <br />
          {`${labels.entries}: ${journalIntegrity.totalEntries} · ${labels.lastSequence}: ${journalIntegrity.lastSequence} · ${labels.stateSequence}: ${journalIntegrity.stateSequence}`}
          {journalIntegrity.problems.length > 0 && (
            <ul>
              {journalIntegrity.problems.map((problem, index) => (
                <li key={index}>{problem}</li>
              ))}
            </ul>
          )}
        </div>
      )}
      {canVerifyJournal && <ErrorLine text={props.journalIntegrityError} className="journal-error" />}
      <ErrorLine text={props.error} className="audit-error" />
      <DataTable
        columns={columns}
        rows={rows}
        rowKey={(entry) => entry.id}
        emptyMessage={auditLogs === null ? labels.auditNotLoaded : labels.noAuditEntries}
      />
    </section>
  );
}
