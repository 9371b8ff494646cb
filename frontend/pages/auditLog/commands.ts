// The commands the Audit Log page sends.
import type { SessionArgs } from "../../commands";
import type { AuditJournalIntegrityResult, AuditLogEntry } from "../../ground/types";

declare module "../../commands" {
  interface Commands {
    list_audit_logs: { args: SessionArgs; answer: AuditLogEntry[] };
    verify_audit_journal_integrity: { args: SessionArgs; answer: AuditJournalIntegrityResult };
  }
}
