import { describe, expect, it } from "vitest";
import { csvCell, csvText, downloadTextFile, formatCentsPlain } from "../common";
import { blobBytes, catchDownloads } from "./downloads";

describe("csvCell", () => {
  it.each([
    ["plain", "plain"],
    ["", ""],
    ["Smith, John", '"Smith, John"'],
    ['say "amen"', '"say ""amen"""'],
    ["line one\nline two", '"line one\nline two"'],
    ["carriage\rreturn", "carriage\rreturn"],
    ['{"a":1,"b":"x"}', '"{""a"":1,""b"":""x""}"'],
    [42, "42"],
    [-7, "-7"],
    ["—", "—"],
  ])("%j -> %j", (value, cell) => {
    expect(csvCell(value)).toBe(cell);
  });

  it("joins cells with commas and rows with line feeds, the final one only when asked", () => {
    const rows = [["a", "b,c"], ["d", 1]];
    expect(csvText(rows, true)).toBe('a,"b,c"\nd,1\n');
    expect(csvText(rows, false)).toBe('a,"b,c"\nd,1');
  });
});

describe("formatCentsPlain", () => {
  it.each([
    [123450, "1234.50"],
    [-1250, "-12.50"],
    [0, "0.00"],
    [5, "0.05"],
    [-5, "-0.05"],
    [100, "1.00"],
    [99999999999, "999999999.99"],
    [-100000000, "-1000000.00"],
  ])("%d cents -> %s", (cents, text) => {
    expect(formatCentsPlain(cents)).toBe(text);
  });
});

describe("downloadTextFile", () => {
  it("clicks a temporary link to a CSV blob under the file name, then removes it and frees the address", async () => {
    const caught = catchDownloads();
    try {
      downloadTextFile("annual-board-report-2026.csv", "Año,Total\n");
      expect(caught.downloads.map((d) => [d.fileName, d.attached])).toEqual([["annual-board-report-2026.csv", true]]);
      expect(caught.revoked).toEqual(["blob:pennaroy/1"]);
      expect(document.querySelectorAll("a")).toHaveLength(0);
      const blob = caught.downloads[0].blob;
      expect(blob.type).toBe("text/csv;charset=utf-8");
      // UTF-8 without a byte-order mark.
      const bytes = await blobBytes(blob);
      expect(Array.from(bytes.slice(0, 3))).toEqual([0x41, 0xc3, 0xb1]);
    } finally {
      caught.restore();
    }
  });
});
