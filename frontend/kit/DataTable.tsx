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
import type { ReactNode } from "react";

export interface DataColumn<R> {
  header: string;
  amount?: boolean;
  cell: (row: R, index: number) => ReactNode;
}

export interface DataTableProps<R> {
  columns: readonly DataColumn<R>[];
  rows: readonly R[];
  rowKey: (row: R, index: number) => string | number;
  emptyMessage?: string;
  /** A class of the table element itself, for a page's own table styles. */
  tableClassName?: string;
}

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

export function DataTable<R>({ columns, rows, rowKey, emptyMessage, tableClassName }: DataTableProps<R>) {
  const classOf = (column: DataColumn<R>) => (column.amount ? "amount" : undefined);
  return (
    <div className="table-wrap">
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
            rows.map((row, rowIndex) => (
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
    </div>
  );
}
