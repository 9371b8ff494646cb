import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { PageSizedTables } from "../PageSizedTables";

afterEach(cleanup);

function draw(names: readonly string[], above?: number) {
  const { container } = render(
    <PageSizedTables
      heading={<h3>Balance by fund</h3>}
      above={above}
      head={
        <tr>
          <th>Fund</th>
          <th>Amount</th>
        </tr>
      }
      rows={names}
      name={(name) => name}
      row={(name, index) => (
        <tr key={name}>
          <td>{name}</td>
          <td>{index}</td>
        </tr>
      )}
      empty={
        <tr>
          <td colSpan={2}>No funds</td>
        </tr>
      }
    />,
  );
  const slices = [...container.querySelectorAll(".printed-slice")];
  return {
    sizes: slices.map((slice) => slice.querySelectorAll("tbody tr").length),
    headers: slices.map((slice) => slice.querySelectorAll("thead tr").length),
    headings: slices.map((slice) => slice.querySelectorAll("h3").length),
    cells: slices.flatMap((slice) =>
      [...slice.querySelectorAll("tbody tr")].map((row) => [...row.children].map((cell) => cell.textContent)),
    ),
  };
}

describe("PageSizedTables", () => {
  it("prints 60 funds as three page-sized tables, each with its header row, the heading with the first", () => {
    // A page of 720 less 10 of margin and 30 for the heading, a 30 header: 650 for rows of 25: 26 a page.
    const names = Array.from({ length: 60 }, (_, i) => `Fund ${i}`);
    const drawn = draw(names);
    expect(drawn.sizes).toEqual([26, 26, 8]);
    expect(drawn.headers).toEqual([1, 1, 1]);
    expect(drawn.headings).toEqual([1, 0, 0]);
    // Every row once, in order, with its index in the whole list.
    expect(drawn.cells).toEqual(names.map((name, index) => [name, String(index)]));
  });

  it("leaves the first page's room to what stands above a report's first table", () => {
    // 650 - 300 = 350: 14 rows under the letterhead and totals, then 26 a page.
    const names = Array.from({ length: 60 }, (_, i) => `Fund ${i}`);
    expect(draw(names, 300).sizes).toEqual([14, 26, 20]);
  });

  it("counts a name that wraps in the first column as two lines", () => {
    // Rows of 38 (two lines of 13 and 12) fill 650 with 17.
    expect(draw(Array.from({ length: 20 }, (_, i) => `${"x".repeat(44)}${i}`)).sizes).toEqual([17, 3]);
  });

  it("keeps a short table one table, and an empty one its header and its empty row", () => {
    expect(draw(["General", "Missions"]).sizes).toEqual([2]);
    const empty = draw([]);
    expect(empty.headers).toEqual([1]);
    expect(empty.cells).toEqual([["No funds"]]);
  });
});
