// The audit log as CSV: the loaded entries, newest first, with the actions,
// entity types and summaries in the chosen language.
import { addedAuditCode, addedAuditSummaries } from "../ground/auditWording";
import { formatDateTime } from "../ground/dates";
import type { AuditLogEntry, Language } from "../ground/types";
import { csvText, downloadTextFile, saveCsvWithDialog, utcDateText, type CsvValue } from "./common";

const headers: Record<Language, readonly string[]> = {
  English: ["Date", "Action", "Entity", "ID", "Summary", "Before", "After"],
  Spanish: ["Fecha", "Acción", "Entidad", "ID", "Resumen", "Antes", "Después"],
};

/** Action code -> [English, Spanish]. */
export const auditActionLabels: Readonly<Record<string, readonly [string, string]>> = {
  create: ["Create", "Crear"],
  update: ["Update", "Actualizar"],
  deactivate: ["Deactivate", "Desactivar"],
  reactivate: ["Reactivate", "Reactivar"],
  close: ["Close", "Cerrar"],
  reopen: ["Reopen", "Reabrir"],
  void: ["Void", "Anular"],
  export: ["Export", "Exportar"],
};

/** Entity type -> [English, Spanish]. */
export const auditEntityLabels: Readonly<Record<string, readonly [string, string]>> = {
  church_profile: ["Church profile", "Perfil de la iglesia"],
  user: ["User", "Usuario"],
  donation: ["Donation", "Donación"],
  expense: ["Expense", "Gasto"],
  weekly_batch: ["Weekly batch", "Lote semanal"],
  monthly_close: ["Monthly close", "Cierre mensual"],
  annual_close: ["Annual close", "Cierre anual"],
  audit_log: ["Audit log", "Auditoría"],
  conference_report: ["Conference report", "Reporte a la conferencia"],
  monthly_board_report: ["Monthly board report", "Reporte mensual a la junta"],
  fund: ["Fund", "Fondo"],
  account: ["Account", "Cuenta"],
  donor: ["Donor", "Donante"],
};

/** English summary phrase -> Spanish, replaced in this order. */
export const auditSummaryPhrasesSpanish: readonly (readonly [string, string])[] = [
  ["Church profile updated", "Perfil de la iglesia actualizado"],
  ["User created", "Usuario creado"],
  ["User updated", "Usuario actualizado"],
  ["User role updated", "Rol de usuario actualizado"],
  ["User deactivated", "Usuario desactivado"],
  ["User reactivated", "Usuario reactivado"],
  ["Donor created", "Donante creado"],
  ["Fund created", "Fondo creado"],
  ["Fund updated", "Fondo actualizado"],
  ["Fund destination updated", "Destino del fondo actualizado"],
  ["Fund archived", "Fondo archivado"],
  ["Fund reactivated", "Fondo reactivado"],
  ["Account created", "Cuenta creada"],
  ["Account updated", "Cuenta actualizada"],
  ["Account archived", "Cuenta archivada"],
  ["Account reactivated", "Cuenta reactivada"],
  ["Weekly batch created", "Lote semanal creado"],
  ["Donation created", "Donación creada"],
  ["Expense created", "Gasto creado"],
  ["Internal transfer created", "Movimiento interno creado"],
  ["Internal transfer updated", "Movimiento interno actualizado"],
  ["Year closed", "Año cerrado"],
  ["Year reopened", "Año reabierto"],
  ["Month closed", "Mes cerrado"],
  ["Month reopened", "Mes reabierto"],
  ["Weekly batch closed", "Lote semanal cerrado"],
  ["Weekly batch reopened", "Lote semanal reabierto"],
  ["Donation corrected/edited", "Donación corregida/editada"],
  ["Expense corrected/edited", "Gasto corregido/editado"],
  ["Donation voided", "Donación anulada"],
  ["Expense voided", "Gasto anulado"],
  ["Audit log CSV exported", "Reporte de auditoría exportado en CSV"],
  ["Conference report CSV exported", "Reporte a la conferencia exportado en CSV"],
  ["Monthly board report CSV exported", "Reporte mensual a la junta exportado en CSV"],
];

function tableLabel(table: Readonly<Record<string, readonly [string, string]>>, code: string, language: Language) {
  const key = code.trim().toLowerCase();
  const labels = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : addedAuditCode(key);
  if (!labels) return code;
  return language === "Spanish" ? labels[1] : labels[0];
}

export function auditActionLabel(action: string, language: Language): string {
  return tableLabel(auditActionLabels, action, language);
}

export function auditEntityLabel(entityType: string, language: Language): string {
  return tableLabel(auditEntityLabels, entityType, language);
}

/** The audit log's own export rows carry entity id 0: shown as an em dash. */
export function auditEntityIdText(entityId: number): string {
  return entityId === 0 ? "—" : String(entityId);
}

export function auditSummaryCsvText(summary: string, language: Language): string {
  if (language !== "Spanish") return summary;
  let text = summary;
  for (const [english, spanish] of [...auditSummaryPhrasesSpanish, ...addedAuditSummaries()]) {
    text = text.split(english).join(spanish);
  }
  return text;
}

export function auditLogCsvText(entries: readonly AuditLogEntry[], language: Language, dateFormat: string): string {
  const rows: CsvValue[][] = [
    [...headers[language]],
    ...entries.map((entry) => [
      formatDateTime(entry.createdAt, dateFormat, language),
      auditActionLabel(entry.action, language),
      auditEntityLabel(entry.entityType, language),
      auditEntityIdText(entry.entityId),
      auditSummaryCsvText(entry.summary, language),
      entry.beforeJson === "" ? "{}" : entry.beforeJson,
      entry.afterJson === "" ? "{}" : entry.afterJson,
    ]),
  ];
  return csvText(rows, true);
}

export function auditLogCsvFileName(language: Language, now: Date = new Date()): string {
  const day = utcDateText(now);
  return language === "Spanish" ? `reporte-auditoria-${day}-es.csv` : `audit-log-report-${day}-en.csv`;
}

/**
 * With a session token the file goes through the save dialog and the export is
 * recorded; without one it is handed to the web view as a download.
 */
export async function exportAuditLogCsv(
  entries: readonly AuditLogEntry[],
  language: Language,
  dateFormat: string,
  sessionToken?: string,
): Promise<void> {
  const text = auditLogCsvText(entries, language, dateFormat);
  const fileName = auditLogCsvFileName(language);
  if (!sessionToken) {
    downloadTextFile(fileName, text);
    return;
  }
  await saveCsvWithDialog(fileName, text, sessionToken, {
    entityType: "audit_log",
    entityId: 0,
    summary: "Audit log CSV exported",
  });
}
