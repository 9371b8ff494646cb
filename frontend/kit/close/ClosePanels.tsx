// Parts shared by the Monthly Close and Annual Close pages: the review box,
// the summary cards, the numbered printable checklist and the report totals.
import type { ReactNode } from "react";
import { DataTable, TableScroll } from "../DataTable";
import { PageSizedTables } from "../../print/PageSizedTables";

export interface ReviewEntry {
  label: string;
  detail: string;
}

export interface ReviewBoxProps {
  title: string;
  /** The line above the items, or the all-clear line when there are none. */
  intro: string;
  items: readonly ReviewEntry[];
  /** The line under the items while a critical one stands, else empty. */
  blockedHelp: string;
}

export function ReviewBox({ title, intro, items, blockedHelp }: ReviewBoxProps) {
  return (
    <section className={items.length > 0 ? "smart-review review-warning" : "smart-review review-ok"} aria-label={title}>
      <h3>{title}</h3>
      <p>{intro}</p>
      {items.length > 0 && (
        <ul>
          {items.map((item) => (
            <li key={item.label}>
              <strong>{item.label}:</strong> {item.detail}
            </li>
          ))}
        </ul>
      )}
      {blockedHelp !== "" && <p className="review-blocked">{blockedHelp}</p>}
    </section>
  );
}

export interface ChecklistProps {
  /** "monthly-checklist" or "annual-checklist": what its print mode prints. */
  printClass: string;
  eyebrow: string;
  title: string;
  steps: readonly string[];
  /** Kept for printing only (before a summary is loaded the page does not show it). */
  printOnly: boolean;
}

export function Checklist({ printClass, eyebrow, title, steps, printOnly }: ChecklistProps) {
  return (
    <section className={`help-card ${printClass}${printOnly ? " print-only" : ""}`} aria-hidden={printOnly || undefined}>
      <p className="eyebrow">{eyebrow}</p>
      <h3>{title}</h3>
      <ol>
        {steps.map((step) => (
          <li key={step}>{step}</li>
        ))}
      </ol>
    </section>
  );
}

export interface SummaryCardProps {
  title: string;
  value: ReactNode;
  note: ReactNode;
}

export function SummaryCard({ title, value, note }: SummaryCardProps) {
  return (
    <article className="summary-card">
      <span className="eyebrow">{title}</span>
      <strong className="summary-value">{value}</strong>
      <span className="muted-note">{note}</span>
    </article>
  );
}

export interface ReportTotalsProps {
  totals: readonly [string, string][];
}

export function ReportTotals({ totals }: ReportTotalsProps) {
  return (
    <dl className="report-totals">
      {totals.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export interface ReportTableProps {
  /** The report's heading above the table. */
  heading: string;
  /** Height of what stands above the table on its first page, for a report's first table. */
  above?: number;
  columns: readonly string[];
  rows: readonly (readonly string[])[];
  emptyMessage: string;
}

/**
 * A printed report's heading and table: the first column a name, the others
 * amounts. A long table prints as page-sized tables, each with its header row.
 */
export function ReportTable({ heading, above, columns, rows, emptyMessage }: ReportTableProps) {
  return (
    <TableScroll>
      <PageSizedTables
        heading={<h3>{heading}</h3>}
        above={above}
        head={
          <tr>
            {columns.map((column, index) => (
              <th key={index} className={index > 0 ? "amount" : undefined}>
                {column}
              </th>
            ))}
          </tr>
        }
        rows={rows}
        name={(cells) => cells[0] ?? ""}
        row={(cells, rowIndex) => (
          <tr key={rowIndex}>
            {cells.map((cell, index) => (
              <td key={index} className={index > 0 ? "amount" : undefined}>
                {cell}
              </td>
            ))}
          </tr>
        )}
        empty={
          <tr>
            <td colSpan={columns.length}>{emptyMessage}</td>
          </tr>
        }
      />
    </TableScroll>
  );
}

/** A close status in the page's words; a status outside the three shows as stored; none reads open. */
export function statusWord(
  status: string | null | undefined,
  words: { open: string; closed: string; reopened: string },
): string {
  if (status === null || status === undefined) return words.open;
  if (status === "closed") return words.closed;
  if (status === "open") return words.open;
  if (status === "reopened") return words.reopened;
  return status;
}

/** The dialogs' "Current status" word: the stored status in English; in Spanish closed, reopened, else open. */
export function dialogStatusText(status: string, language: string): string {
  if (language !== "Spanish") return status;
  if (status === "closed") return "cerrado";
  if (status === "reopened") return "reabierto";
  return "abierto";
}

export interface SubPanelTableProps<Row extends { name: string }> {
  id: string;
  eyebrow: string;
  title: string;
  headers: readonly string[];
  rows: readonly Row[];
  /** A row's texts, one a column. */
  cells: (row: Row) => string[];
  emptyMessage?: string;
  /** The columns that hold amounts (right-aligned). */
  amountColumns?: readonly number[];
}

/** A titled table of one summary's rows under the summary cards. */
export function SubPanelTable<Row extends { name: string }>(props: SubPanelTableProps<Row>) {
  const { id, cells } = props;
  return (
    <section className="sub-panel" aria-labelledby={id}>
      <p className="eyebrow">{props.eyebrow}</p>
      <h3 id={id}>{props.title}</h3>
      <DataTable
        columns={props.headers.map((header, index) => ({
          header,
          ...(props.amountColumns?.includes(index) ? { amount: true } : {}),
          cell: (row: Row) => cells(row)[index],
        }))}
        rows={props.rows}
        rowKey={(row, index) => `${index}:${row.name}`}
        emptyMessage={props.emptyMessage}
      />
    </section>
  );
}

/** "Close" needs a loaded summary not closed and nothing blocking it; "Reopen" a closed one. */
export function closeButtons(canClose: boolean, summary: { closeStatus: string } | null, blockingCount: number) {
  return {
    close: canClose && summary !== null && summary.closeStatus !== "closed" && blockingCount === 0,
    reopen: canClose && summary !== null && summary.closeStatus === "closed",
  };
}
