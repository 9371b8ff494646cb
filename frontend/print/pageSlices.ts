// Long printed tables as page-sized tables. The web view does not repeat a
// table's header row on the pages a table runs over to, so a long list would
// continue on the next sheet as bare rows under no header. Cutting the rows
// into slices that each fit a page, each printed as a table of its own with
// its header and kept whole (print.css), gives every page its header row.
// Every slice after the first starts a page of its own (print.css), so a
// header row stands only at the top of a page or under what precedes the
// table on its first page, never in the middle of a page under the slice
// before it. The cost: the slices are cut from an estimate of the printed
// heights, so a page may end a few rows early; when an estimate falls short
// the slice moves whole to the next page, which costs paper but never a
// header.

/** Printed heights, in CSS pixels at 96 per inch, of what the slicing must know. */
export interface PrintedTableGeometry {
  /** Height left for the table on the page where it starts (its header row included). */
  firstPage: number;
  /** Height of a full page (0.5 in margins on US Letter in landscape: 7.5 in). */
  page: number;
  /** The header row. */
  header: number;
  /** One printed line of a row. */
  line: number;
  /** What a row adds to its lines (padding and rule). */
  rowExtra: number;
  /** Rows printed after the last slice's rows in the same table (a total row). */
  footer: number;
}

/** The printable height of a page: US Letter in landscape less two half-inch margins. */
export const printedPageHeight = 7.5 * 96;

/**
 * Splits `rows` into page-sized slices, in order: the first slice fits the
 * space left on its first page, the others a full page each; `lines` tells
 * how many printed lines a row takes. Every slice holds at least one row (a
 * row taller than a page has one to itself); no rows give one empty slice, so
 * the table still prints its header and its "nothing here" row.
 */
export function pageSlices<T>(
  rows: readonly T[],
  lines: (row: T) => number,
  geometry: PrintedTableGeometry,
): T[][] {
  const slices: T[][] = [[]];
  let room = geometry.firstPage - geometry.header;
  for (const row of rows) {
    const height = Math.max(1, lines(row)) * geometry.line + geometry.rowExtra;
    const current = slices[slices.length - 1];
    if (height > room && current.length > 0) {
      slices.push([row]);
      room = geometry.page - geometry.header - height;
    } else {
      current.push(row);
      room -= height;
    }
  }
  // The total row goes with the last slice; when it does not fit there, the
  // last row goes with it, so the total never heads a page of its own.
  const last = slices[slices.length - 1];
  if (room < geometry.footer && last.length > 1) {
    slices.push([last.pop() as T]);
  }
  return slices;
}

/** Printed lines of a text in a column about `charsPerLine` characters wide. */
export function wrappedLines(text: string, charsPerLine: number): number {
  return Math.max(1, Math.ceil(text.length / Math.max(1, charsPerLine)));
}
