// The Audit Log page's two calls: the newest entries, and the check of the
// hidden journal (whose earlier result disappears as soon as a new check starts).
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";

export function loadAuditLogs(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "load-audit-logs",
    clear: ["auditLogsError"],
    command: "list_audit_logs",
    args: (state) => ({ sessionToken: state.sessionToken }),
    error: "auditLogsError",
    success: (auditLogs) => ({ auditLogs }),
  });
}

const verifyAction = "verify-audit-journal";

export function handleJournalVerify(store: AppStore): Promise<boolean> {
  if (store.isRunning(verifyAction)) return Promise.resolve(false);
  store.patch({ journalIntegrity: null });
  return run(store, {
    action: verifyAction,
    clear: ["journalIntegrityError"],
    command: "verify_audit_journal_integrity",
    args: (state) => ({ sessionToken: state.sessionToken }),
    error: "journalIntegrityError",
    success: (journalIntegrity) => ({ journalIntegrity }),
  });
}
