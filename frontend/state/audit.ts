// The Audit Log page: the log and the journal check.
import type { AuditJournalIntegrityResult, AuditLogEntry } from "../ground/types";
import { defineSlice } from "./slice";

export interface AuditState {
  auditLogs: AuditLogEntry[];
  auditLogsError: string;
  journalIntegrity: AuditJournalIntegrityResult | null;
  journalIntegrityError: string;
}

export const auditSlice = defineSlice<AuditState>(
  { auditLogs: [], auditLogsError: "", journalIntegrity: null, journalIntegrityError: "" },
  ["auditLogs", "auditLogsError", "journalIntegrity", "journalIntegrityError"],
);
