import { describe, expect, it } from "vitest";
import { pageSlices, wrappedLines, type PrintedTableGeometry } from "../pageSlices";

// Round figures: a 100-pixel page, a 10-pixel header, rows of 10 per line
// plus 0, and a 20-pixel total row.
const geometry: PrintedTableGeometry = { firstPage: 50, page: 100, header: 10, line: 10, rowExtra: 0, footer: 20 };
const oneLine = () => 1;
const sizes = (slices: number[][]) => slices.map((slice) => slice.length);

describe("pageSlices", () => {
  it("fills the first page's room, then whole pages, each under its own header", () => {
    const rows = Array.from({ length: 25 }, (_, i) => i);
    // First page: 50 - 10 = 40 (4 rows); then 90 a page (9 rows): 4, 9, 9, 3 (room left 60 >= 20).
    const slices = pageSlices(rows, oneLine, geometry);
    expect(sizes(slices)).toEqual([4, 9, 9, 3]);
    expect(slices.flat()).toEqual(rows);
  });

  it("counts wrapped rows by their lines and gives a row taller than a page a slice of its own", () => {
    const lines = [1, 3, 1, 12, 1];
    // 1 + 3 = 40 fills the first page; 1 line then 12 lines (120 > 90) alone; the last on a new page.
    expect(pageSlices([0, 1, 2, 3, 4], (i) => lines[i], geometry)).toEqual([[0, 1], [2], [3], [4]]);
  });

  it("takes the last row along when the total row does not fit under it", () => {
    const rows = Array.from({ length: 12 }, (_, i) => i);
    // 4 then 8 rows: room 90 - 80 = 10 < 20, so the 12th row goes with the total.
    expect(sizes(pageSlices(rows, oneLine, geometry))).toEqual([4, 7, 1]);
  });

  it("gives no rows one empty slice, so the table still prints its header", () => {
    expect(pageSlices([], oneLine, geometry)).toEqual([[]]);
  });

  it("puts one row on a first page too small for it rather than leaving it empty", () => {
    expect(sizes(pageSlices([0, 1], oneLine, { ...geometry, firstPage: 15 }))).toEqual([1, 1]);
  });
});

describe("wrappedLines", () => {
  it.each([
    ["", 10, 1],
    ["abcdefghij", 10, 1],
    ["abcdefghijk", 10, 2],
    ["abc", 0, 3],
  ])("%j in %i characters takes %i lines", (text, chars, expected) => {
    expect(wrappedLines(text, chars)).toBe(expected);
  });
});
