// How the audit log's codes and summaries read on screen. English shows them
// with underscores turned into blanks; Spanish translates whole codes and the
// known beginnings of summaries, and leaves the rest (names, months) as the
// core wrote it.
import { addedAuditCode, addedAuditSummaries } from "../../ground/auditWording";
import type { Language } from "../../ground/types";

const spanishWords: Readonly<Record<string, string>> = {
  create: "crear",
  update: "actualizar",
  void: "anular",
  close: "cerrar",
  reopen: "reabrir",
  archive: "archivar",
  reactivate: "reactivar",
  export: "exportar",
  donor: "donante",
  monthly_board_report: "reporte mensual para la junta",
  annual_board_report: "reporte anual para la junta",
  donation: "donación",
  expense: "gasto",
  fund: "fondo",
  account: "cuenta",
  weekly_batch: "lote semanal",
  monthly_close: "cierre mensual",
  annual_close: "cierre anual",
  internal_transfer: "movimiento interno",
  conference_remittance: "remesa a la conferencia",
  conference_remittance_batch: "remesa a la conferencia",
};

// Tried in this order; the first that begins the summary is replaced.
const spanishPrefixes: readonly (readonly [string, string])[] = [
  ["Donor created", "Donante creado"],
  ["Donation created", "Donación creada"],
  ["Expense created", "Gasto creado"],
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
  ["Internal transfer created", "Movimiento interno creado"],
  ["Internal transfer updated", "Movimiento interno actualizado"],
  ["Conference remittance batch created", "Remesa a la conferencia creada"],
  ["Conference remittance batch voided", "Remesa a la conferencia anulada"],
  ["Monthly board report CSV exported", "CSV del reporte mensual para la junta exportado"],
  ["Year closed", "Año cerrado"],
  ["Year reopened", "Año reabierto"],
  ["Month closed", "Mes cerrado"],
  ["Month reopened", "Mes reabierto"],
  ["Donation corrected/edited", "Donación corregida/editada"],
  ["Expense corrected/edited", "Gasto corregido/editado"],
];

const blanksForUnderscores = (text: string) => text.split("_").join(" ");

export function auditDisplayText(text: string, language: Language): string {
  if (text === "") return text;
  if (language !== "Spanish") return blanksForUnderscores(text);
  if (Object.prototype.hasOwnProperty.call(spanishWords, text)) return spanishWords[text];
  const added = addedAuditCode(text);
  if (added) return added[1];
  const prefix =
    spanishPrefixes.find(([english]) => text.startsWith(english)) ??
    addedAuditSummaries().find(([english]) => text.startsWith(english));
  if (prefix) return text.replace(prefix[0], prefix[1]).split(" to ").join(" a ");
  return blanksForUnderscores(text);
}
