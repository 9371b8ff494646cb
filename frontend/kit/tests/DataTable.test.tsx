import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { DataTable, hasAmountRule, rowsPerPart, type DataColumn, type RowList } from "../DataTable";

afterEach(cleanup);

interface Row {
  id: number;
  who: string;
  cents: number;
}

const columns = (amountHeader: string): DataColumn<Row>[] => [
  { header: "Donor", cell: (row) => row.who },
  { header: amountHeader, amount: true, cell: (row) => `$${(row.cents / 100).toFixed(2)}` },
];

describe("DataTable", () => {
  it("spans one empty row across all columns, with the default or given text", () => {
    const { container } = render(<DataTable columns={columns("Amount")} rows={[]} rowKey={(r) => r.id} />);
    const cells = container.querySelectorAll("tbody td");
    expect(cells).toHaveLength(1);
    expect(cells[0].getAttribute("colspan")).toBe("2");
    expect(cells[0].textContent).toBe("No records yet.");
    expect(container.firstElementChild?.className).toBe("table-wrap");
    cleanup();
    render(<DataTable columns={columns("Amount")} rows={[]} rowKey={(r) => r.id} emptyMessage="Nada todavía." />);
    expect(screen.getByText("Nada todavía.").tagName).toBe("TD");
  });

  it("puts the column's money alignment on its header and every cell", () => {
    const rows = [
      { id: 1, who: "Ana", cents: 1250 },
      { id: 2, who: "Luis", cents: 5 },
    ];
    const { container } = render(<DataTable columns={columns("Cantidad")} rows={rows} rowKey={(r) => r.id} />);
    expect([...container.querySelectorAll("th")].map((th) => th.className)).toEqual(["", "amount"]);
    const cells = [...container.querySelectorAll("tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].map((td) => [td.className, td.textContent]),
    );
    expect(cells).toEqual([
      [["", "Ana"], ["amount", "$12.50"]],
      [["", "Luis"], ["amount", "$0.05"]],
    ]);
  });

  it("keeps a row's element when the list is replaced around it", () => {
    const ana = { id: 7, who: "Ana", cents: 100 };
    const { container, rerender } = render(<DataTable columns={columns("Amount")} rows={[ana]} rowKey={(r) => r.id} />);
    const before = container.querySelector("tbody tr");
    rerender(
      <DataTable columns={columns("Amount")} rows={[{ id: 9, who: "Eva", cents: 1 }, ana]} rowKey={(r) => r.id} />,
    );
    expect(container.querySelectorAll("tbody tr")[1]).toBe(before);
  });

  it.each([
    ["Amount", true, true],
    ["Year Total", true, true],
    ["Total", true, true],
    ["Net", true, true],
    ["Cantidad", true, true],
    ["Total anual", true, true],
    ["Neto", true, true],
    ["Monto", true, false],
    ["Amount", false, false],
    ["Reference", false, true],
  ])("the header rule: %j marked %s keeps the rule: %s", (header, amount, kept) => {
    expect(hasAmountRule([{ header, amount, cell: () => "" }])).toBe(kept);
  });

  it("draws a long list a part at a time, with its count line and a button for the next part", () => {
    const many = (n: number): Row[] => Array.from({ length: n }, (_, i) => ({ id: i + 1, who: `Donor ${i + 1}`, cents: 100 }));
    const total = rowsPerPart * 2 + 34;
    const { container, rerender } = render(
      <DataTable columns={columns("Amount")} rows={many(total)} rowKey={(r) => r.id} language="Spanish" />,
    );
    const bodyRows = () => container.querySelectorAll("tbody tr");
    expect(bodyRows()).toHaveLength(rowsPerPart);
    // The rows shown are the first of the list, in its order.
    expect(bodyRows()[0].textContent).toContain("Donor 1$");
    expect(screen.getByRole("status").textContent).toBe("Mostrando 200 de 434 filas.");
    fireEvent.click(screen.getByRole("button", { name: "Mostrar más" }));
    expect(bodyRows()).toHaveLength(rowsPerPart * 2);
    expect(screen.getByRole("status").textContent).toBe("Mostrando 400 de 434 filas.");
    fireEvent.click(screen.getByRole("button", { name: "Mostrar más" }));
    expect(bodyRows()).toHaveLength(total);
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.queryByRole("status")).toBeNull();

    // A list replaced (a new donation on top) keeps what the person opened.
    rerender(<DataTable columns={columns("Amount")} rows={many(total + 600)} rowKey={(r) => r.id} />);
    expect(bodyRows()).toHaveLength(rowsPerPart * 3);
    expect(screen.getByRole("status").textContent).toBe("Showing 600 of 1,034 rows.");
    expect(screen.getByRole("button", { name: "Show more" })).toBeTruthy();

    // A list that fits is drawn whole, without either.
    cleanup();
    const fits = render(<DataTable columns={columns("Amount")} rows={many(rowsPerPart)} rowKey={(r) => r.id} />);
    expect(fits.container.querySelectorAll("tbody tr")).toHaveLength(rowsPerPart);
    expect(screen.queryByRole("status")).toBeNull();
  }, 30_000); // drawing hundreds of rows in jsdom takes seconds on a loaded machine

  it("draws a list that is not an array, asking it only for the rows it draws", () => {
    // A view that makes its rows on demand and notes every range asked of it.
    const view = (length: number, asked: [number, number][]): RowList<Row> => ({
      length,
      slice: (start = 0, end = length) => {
        asked.push([start, end]);
        return Array.from({ length: Math.max(0, Math.min(end, length) - start) }, (_, i) => ({
          id: start + i + 1,
          who: `Donor ${start + i + 1}`,
          cents: 100,
        }));
      },
    });
    const asked: [number, number][] = [];
    const { container } = render(<DataTable columns={columns("Amount")} rows={view(3, asked)} rowKey={(r) => r.id} />);
    expect([...container.querySelectorAll("tbody tr")].map((tr) => tr.firstElementChild?.textContent)).toEqual([
      "Donor 1",
      "Donor 2",
      "Donor 3",
    ]);
    cleanup();
    asked.length = 0;
    const long = render(<DataTable columns={columns("Amount")} rows={view(290_000, asked)} rowKey={(r) => r.id} />);
    expect(long.container.querySelectorAll("tbody tr")).toHaveLength(rowsPerPart);
    expect(screen.getByRole("status").textContent).toBe(`Showing ${rowsPerPart} of 290,000 rows.`);
    fireEvent.click(screen.getByRole("button", { name: "Show more" }));
    expect(long.container.querySelectorAll("tbody tr")).toHaveLength(rowsPerPart * 2);
    expect(asked.every(([start, end]) => start === 0 && end <= rowsPerPart * 2)).toBe(true);
  }, 30_000);
});
