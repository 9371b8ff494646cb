// What every CSV file the front end writes has in common: the cell and row
// rules, plain amounts, and the two ways a file leaves the page (the save
// dialog with the core writing and recording it, or a web-view download).
import { call } from "../commands";
import { downloadDir, joinPath, saveFile } from "../shell";
import "./commands";

export type CsvValue = string | number;

/** One cell: quoted when the text holds a double quote, a comma or a line feed (a lone carriage return does not count). */
export function csvCell(value: CsvValue | null | undefined): string {
  const text = value === null || value === undefined ? "" : String(value);
  return /[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** Rows of cells: "," between cells, a line feed between rows; `finalLineFeed` adds one after the last row. */
export function csvText(rows: readonly (readonly CsvValue[])[], finalLineFeed: boolean): string {
  const text = rows.map((row) => row.map(csvCell).join(",")).join("\n");
  return finalLineFeed ? `${text}\n` : text;
}

/** Dollars with exactly two decimals, "-" when negative, no sign and no grouping: 123450 -> "1234.50". */
export function formatCentsPlain(cents: number): string {
  // Whole-cent arithmetic, so no amount picks up a binary rounding error.
  const whole = Math.round(cents);
  const magnitude = Math.abs(whole);
  const dollars = Math.floor(magnitude / 100);
  const rest = String(magnitude % 100).padStart(2, "0");
  return `${whole < 0 ? "-" : ""}${dollars}.${rest}`;
}

/** The current date in UTC as "YYYY-MM-DD" (the audit log export's file name). */
export function utcDateText(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** How an export through the save dialog is recorded in the audit log. */
export interface CsvExportAudit {
  entityType: string;
  entityId: number;
  summary: string;
}

export const csvDialogFilters = [{ name: "CSV", extensions: ["csv"] }];

/**
 * Offers the file under its name in the downloads folder in the save dialog;
 * the core writes the chosen file and records the export. A cancelled dialog
 * ends it quietly, and so does any failure (the lookup, the dialog or the
 * write): exports report nothing on the screen. Answers whether the file was
 * written.
 */
export async function saveCsvWithDialog(
  fileName: string,
  contents: string,
  sessionToken: string,
  audit: CsvExportAudit,
): Promise<boolean> {
  try {
    const folder = await downloadDir();
    const defaultPath = await joinPath(folder, fileName);
    const path = await saveFile({ defaultPath, filters: csvDialogFilters });
    if (!path) return false;
    await call("save_text_file", {
      path,
      contents,
      sessionToken,
      auditAction: "export",
      auditEntityType: audit.entityType,
      auditEntityId: audit.entityId,
      auditSummary: audit.summary,
    });
    return true;
  } catch {
    return false;
  }
}

/** Hands the text to the web view as a download named `fileName`; nothing is recorded. */
export function downloadTextFile(fileName: string, text: string, type = "text/csv;charset=utf-8"): void {
  const address = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = address;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(address);
}
