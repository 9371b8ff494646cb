// A report's heading and table, printed as page-sized tables (pageSlices.ts):
// each slice is a block the pages keep whole, the heading in the first, so
// a long list of funds or accounts starts every page with its header row and
// its heading never stands alone at the foot of a page. On screen the blocks
// add no box (print.css) and the slices after the first hide their header
// row, so a long list reads as one table.
import type { ReactNode } from "react";
import { pageSlices, printedPageHeight, wrappedLines, type PrintedTableGeometry } from "./pageSlices";

/**
 * Printed heights of a report table (print.css: 10 px type, lines of 1.25,
 * cells padded 5 px). Where a slice starts on its page is known only
 * roughly, so each is cut to a full page less its heading, the first less
 * what the report says stands above it; one that does not fit under what
 * precedes it moves whole to the next page.
 */
const reportTableGeometry: PrintedTableGeometry = {
  firstPage: printedPageHeight - 10 - 30,
  page: printedPageHeight - 10 - 30,
  header: 30,
  line: 13,
  rowExtra: 12,
  footer: 0,
};

/** Characters of a printed line in a report table's first column (34 % of the page). */
const nameCharsPerLine = 44;

/**
 * What stands above a board report's first table: the letterhead (with its
 * contact line), the board sentence on two lines and the totals, with room
 * to spare.
 */
export const boardReportTop = 300;

export interface PageSizedTablesProps<T> {
  heading: ReactNode;
  /**
   * Height, rounded up, of what stands above the table on the first page
   * (the letterhead and totals of a report whose first table this is).
   */
  above?: number;
  /** The header row. */
  head: ReactNode;
  rows: readonly T[];
  /** The row's name, which may wrap in the first column. */
  name: (row: T) => string;
  row: (row: T, index: number) => ReactNode;
  /** The row shown when there are none. */
  empty: ReactNode;
}

export function PageSizedTables<T>({ heading, above = 0, head, rows, name, row, empty }: PageSizedTablesProps<T>) {
  const geometry = { ...reportTableGeometry, firstPage: reportTableGeometry.firstPage - above };
  const slices = pageSlices(rows, (r) => wrappedLines(name(r), nameCharsPerLine), geometry);
  let offset = 0;
  return (
    <section className="report-section">
      {slices.map((slice, index) => {
        const first = offset;
        offset += slice.length;
        return (
          <div className="printed-slice" key={index}>
            {index === 0 && heading}
            <table className="report-table">
              <thead>{head}</thead>
              <tbody>{slice.length === 0 ? empty : slice.map((r, i) => row(r, first + i))}</tbody>
            </table>
          </div>
        );
      })}
    </section>
  );
}
