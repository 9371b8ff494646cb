// The Audit Log page: the log and the journal check.
import type { AuditJournalIntegrityResult, AuditLogEntry } from "../ground/types";
import { defineSlice } from "./slice";

export interface AuditState {
  /** Null until a load succeeds, so an empty table can tell "not loaded" from "none". */
  auditLogs: AuditLogEntry[] | null;
  auditLogsError: string;
  journalIntegrity: AuditJournalIntegrityResult | null;
  journalIntegrityError: string;
}

export const auditSlice = defineSlice<AuditState>(
  { auditLogs: null, auditLogsError: "", journalIntegrity: null, journalIntegrityError: "" },
  ["auditLogs", "auditLogsError", "journalIntegrity", "journalIntegrityError"],
);
