// The Audit Log section: the page fed from the state, its buttons wired to the
// handlers and to the CSV export.
import { exportAuditLogCsv } from "../../csv";
import type { PageProps } from "../types";
import { AuditLogPage } from "./AuditLogPage";
import { handleJournalVerify, loadAuditLogs } from "./handlers";

export function AuditLogRoute({ app }: PageProps) {
  const { state, store, language, dateFormat } = app;
  return (
    <AuditLogPage
      language={language}
      dateFormat={dateFormat}
      auditLogs={state.auditLogs}
      error={state.auditLogsError}
      journalIntegrity={state.journalIntegrity}
      journalIntegrityError={state.journalIntegrityError}
      canVerifyJournal={app.isAdmin}
      onLoad={() => void loadAuditLogs(store)}
      onVerifyJournal={() => void handleJournalVerify(store)}
      onExportCsv={() =>
        void store.exclusive("export-audit-csv", () => {
          const now = store.get();
          return exportAuditLogCsv(now.auditLogs ?? [], language, dateFormat, now.sessionToken);
        })
      }
    />
  );
}
