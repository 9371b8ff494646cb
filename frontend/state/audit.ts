// The Audit Log page: the log and the journal check.
import type { AuditLogEntry } from "../frame/types";
import { defineSlice } from "./slice";

export interface AuditState {
  auditLogs: AuditLogEntry[];
  auditLogsError: string;
  journalIntegrity: unknown;
  journalIntegrityError: string;
}

export const auditSlice = defineSlice<AuditState>(
  { auditLogs: [], auditLogsError: "", journalIntegrity: null, journalIntegrityError: "" },
  ["auditLogs"],
);
