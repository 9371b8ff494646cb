import type { ReactNode } from "react";

const amountColumns = new Set(["Amount", "Year Total", "Total", "Net", "Cantidad", "Total anual", "Neto"]);

export interface DataTableProps {
  columns: string[];
  rows: ReactNode[][];
  emptyMessage?: string;
}

export function DataTable({ columns, rows, emptyMessage }: DataTableProps) {
  const classes = columns.map((column) => (amountColumns.has(column) ? "amount" : undefined));
  return (
    <div className="table-wrap">
      <table>
        <thead>
          <tr>
            {columns.map((column, index) => (
              <th key={index} className={classes[index]}>
                {column}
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
              <tr key={rowIndex}>
                {row.map((cell, cellIndex) => (
                  <td key={cellIndex} className={classes[cellIndex]}>
                    {cell}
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
