import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { DataTable, hasAmountRule, type DataColumn } from "../DataTable";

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
});
