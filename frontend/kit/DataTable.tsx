// The generic table of the pages. Each column says whether it holds money
// (right-aligned, class `amount`, on its header and on every cell below it)
// and how to draw its cell from a row; each row has a stable key, so rows keep
// their identity (and focus) when the list is replaced.
//
//   <DataTable
//     columns={[
//       { header: labels.date, cell: (d) => formatDisplayDate(d.date, dateFormat, language) },
//       { header: labels.amount, amount: true, cell: (d) => formatMoney(d.amountCents) },
//     ]}
//     rows={donations}
//     rowKey={(d) => d.id ?? `${d.date}-${d.donor}`}
//     emptyMessage={labels.noDonations}
//   />
//
// Mark `amount` exactly on the columns headed "Amount", "Year Total", "Total",
// "Net", "Cantidad", "Total anual" or "Neto": `amountHeaders` lists them, and
// `hasAmountRule` lets a page's test check its columns against that rule.
//
// A long list is drawn a part at a time: the first `rowsPerPart` rows, then a
// count line and a "Show more" button for the next part. A large church's
// donations run to hundreds of thousands after some years; drawn whole, they
// would take gigabytes in the web view and minutes before the page answers.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { Language } from "../ground/types";

export interface DataColumn<R> {
  header: string;
  amount?: boolean;
  /** A column of things that must stay on one line (phone numbers, time stamps). */
  nowrap?: boolean;
  cell: (row: R, index: number) => ReactNode;
}

/**
 * The rows a table can draw: a plain array, or a view that makes only the
 * rows asked for (the Transactions ledger keeps some 290,000 movements as a
 * compact order and builds a row object only when it is drawn). The table
 * reads nothing but the count and the slice it draws.
 */
export interface RowList<R> {
  readonly length: number;
  slice(start?: number, end?: number): R[];
}

export interface DataTableProps<R> {
  columns: readonly DataColumn<R>[];
  rows: RowList<R>;
  rowKey: (row: R, index: number) => string | number;
  emptyMessage?: string;
  /** A class of the table element itself, for a page's own table styles. */
  tableClassName?: string;
  /** The language of the count line and its button under a long list (default English). */
  language?: Language;
}

/**
 * How many rows a table draws at first, and how many more each "Show more"
 * adds: some ten screens. The engine lays a table out by measuring every
 * cell, a row's buttons most of all; at 500 rows that layout was most of the
 * time a large church's Donations page took to open.
 */
export const rowsPerPart = 200;

const moreTexts: Record<Language, { shown: (shown: string, total: string) => string; more: string }> = {
  English: { shown: (shown, total) => `Showing ${shown} of ${total} rows.`, more: "Show more" },
  Spanish: { shown: (shown, total) => `Mostrando ${shown} de ${total} filas.`, more: "Mostrar más" },
};

export const amountHeaders: ReadonlySet<string> = new Set([
  "Amount",
  "Year Total",
  "Total",
  "Net",
  "Cantidad",
  "Total anual",
  "Neto",
]);

/** Whether the columns mark money exactly where the header rule of the tables says. */
export function hasAmountRule(columns: readonly DataColumn<never>[]): boolean {
  return columns.every((column) => Boolean(column.amount) === amountHeaders.has(column.header));
}

/**
 * The sideways scroller around a table. A table wider than its panel (the
 * smallest window, a long Spanish header) scrolls inside it, never the page;
 * the web view's scroll bars are hidden at rest and a long table's bar is
 * far below, so the wrapper marks the sides where more columns lie
 * (`data-more` "right", "left" or "both") and the style sheet shades those
 * edges. It measures on scrolling and on any change of the wrapper's or the
 * table's size: a few reads of layout a frame, and nothing while still.
 */
export function TableScroll({ className, children }: { className?: string; children: ReactNode }) {
  const wrap = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = wrap.current;
    if (!element) return;
    const mark = () => {
      const room = element.scrollWidth - element.clientWidth;
      // A pixel of slack: fractional widths round either way.
      const left = room > 1 && element.scrollLeft > 1;
      const right = room > 1 && element.scrollLeft < room - 1;
      const more = left && right ? "both" : left ? "left" : right ? "right" : null;
      if (more === null) element.removeAttribute("data-more");
      else if (element.getAttribute("data-more") !== more) element.setAttribute("data-more", more);
    };
    mark();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(mark);
    observer?.observe(element);
    for (const child of Array.from(element.children)) observer?.observe(child);
    element.addEventListener("scroll", mark, { passive: true });
    return () => {
      observer?.disconnect();
      element.removeEventListener("scroll", mark);
    };
  });
  return (
    <div ref={wrap} className={className ? `table-wrap ${className}` : "table-wrap"}>
      {children}
    </div>
  );
}

export function DataTable<R>({ columns, rows, rowKey, emptyMessage, tableClassName, language = "English" }: DataTableProps<R>) {
  const [limit, setLimit] = useState(rowsPerPart);
  const classOf = (column: DataColumn<R>) => (column.amount ? "amount" : column.nowrap ? "nowrap" : undefined);
  // Always a slice: a view of rows has no `map` of its own, and a slice of
  // an array that fits is one small copy.
  const shown = rows.slice(0, Math.min(limit, rows.length));
  const texts = moreTexts[language];
  // Grouped as the money on every page is, in both languages.
  const count = new Intl.NumberFormat("en-US");
  return (
    <>
      <TableScroll>
        <table className={tableClassName}>
          <thead>
            <tr>
              {columns.map((column, index) => (
                <th key={index} className={classOf(column)}>
                  {column.header}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td colSpan={columns.length}>{emptyMessage ?? "No records yet."}</td>
              </tr>
            ) : (
              shown.map((row, rowIndex) => (
                <tr key={rowKey(row, rowIndex)}>
                  {columns.map((column, index) => (
                    <td key={index} className={classOf(column)}>
                      {column.cell(row, rowIndex)}
                    </td>
                  ))}
                </tr>
              ))
            )}
          </tbody>
        </table>
      </TableScroll>
      {shown.length < rows.length ? (
        <div className="table-more">
          <p role="status" className="muted-note">
            {texts.shown(count.format(shown.length), count.format(rows.length))}
          </p>
          <button type="button" className="ghost" onClick={() => setLimit(limit + rowsPerPart)}>
            {texts.more}
          </button>
        </div>
      ) : null}
    </>
  );
}
