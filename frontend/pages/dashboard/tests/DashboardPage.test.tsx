import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Donation } from "../../../ground/types";
import { testPageContext } from "../../testing";
import { DashboardRoute } from "../index";
import { summaryCards } from "../summary";

afterEach(cleanup);

const donation = (id: number, date: string, amountCents: number): Donation => ({
  id,
  date,
  donorId: id,
  weeklyBatchId: null,
  donor: `Donor ${id}`,
  fund: "General",
  fundId: 1,
  account: "Checking",
  accountId: 1,
  amountCents,
  reference: "",
});

// Newest first, as the core sends them: five in 2026 (total $1,612.34), two in 2025 ($75.05).
const donations = [
  donation(7, "2026-12-31", 100000),
  donation(6, "2026-06-15", 50000),
  donation(5, "2026-03-01", 1234),
  donation(4, "2026-01-01", 5000),
  donation(3, "2026-01-01", 5000),
  donation(2, "2025-12-31", 7500),
  donation(1, "2025-01-01", 5),
];

describe("the summary cards", () => {
  it.each([
    [2026, "English", "$1,612.34", "Calendar year 2026"],
    [2025, "English", "$75.05", "Calendar year 2025"],
    [2024, "Spanish", "$0.00", "Año calendario 2024"],
  ] as const)("for %d in %s", (selectedYear, language, total, helper) => {
    const cards = summaryCards({ donations, donors: [{}, {}], expenses: [{}], selectedYear }, language);
    expect(cards[0]).toMatchObject({ value: total, helper });
    // The counts do not follow the year.
    expect(cards.slice(1).map((card) => card.value)).toEqual(["2", "7", "1"]);
  });

  it("are labelled in Spanish", () => {
    const cards = summaryCards({ donations: [], donors: [], expenses: [], selectedYear: 2026 }, "Spanish");
    expect(cards.map((card) => card.label)).toEqual([
      "Donaciones anuales",
      "Donantes registrados",
      "Registros de donaciones",
      "Registros de gastos",
    ]);
  });
});

describe("the Dashboard page", () => {
  it("lists the five latest donations with the amount right-aligned, and follows the topbar's year", () => {
    const app = testPageContext({ state: { donations, selectedYear: 2026 }, role: "Viewer", dateFormat: "DD/MM/YYYY" });
    const { rerender } = render(<DashboardRoute app={app} />);
    const table = document.querySelector(".large-panel table") as HTMLElement;
    const rows = within(table).getAllByRole("row").slice(1);
    expect(rows.map((row) => within(row).getAllByRole("cell").map((c) => c.textContent))).toEqual([
      ["31/12/2026", "Donor 7", "General", "$1,000.00"],
      ["15/06/2026", "Donor 6", "General", "$500.00"],
      ["01/03/2026", "Donor 5", "General", "$12.34"],
      ["01/01/2026", "Donor 4", "General", "$50.00"],
      ["01/01/2026", "Donor 3", "General", "$50.00"],
    ]);
    expect(within(table).getByRole("columnheader", { name: "Amount" }).className).toBe("amount");
    expect(document.querySelector(".summary-card strong")?.textContent).toBe("$1,612.34");

    app.store.patch({ selectedYear: 2025 });
    rerender(<DashboardRoute app={app} />);
    expect([...document.querySelectorAll(".summary-card")].map((card) => card.textContent)).toEqual([
      "Annual Donations$75.05Calendar year 2025",
      "Recorded Donors0Active directory entries",
      "Donation Records7Posted income",
      "Expense Records0Posted expenses",
    ]);
  });

  it("with no donations says so, in Spanish", () => {
    render(<DashboardRoute app={testPageContext({ language: "Spanish" })} />);
    expect(screen.getByText("Todavía no hay donaciones registradas.")).toBeTruthy();
    expect(document.querySelector(".summary-card strong")?.textContent).toBe("$0.00");
  });

  it("sends each quick action, View all and Preview statement to its section", () => {
    const app = testPageContext({ role: "Viewer" });
    render(<DashboardRoute app={app} />);
    for (const name of ["New Donation", "New Donor", "New Expense", "Annual Statement", "View all", "Preview statement"]) {
      fireEvent.click(screen.getByRole("button", { name }));
    }
    expect(app.navigated).toEqual(["Donations", "Donors", "Expenses", "Annual Statements", "Donations", "Annual Statements"]);
    expect(screen.getByRole("region", { name: "Quick actions" })).toBeTruthy();
    expect(screen.getByRole("region", { name: "Annual summary" })).toBeTruthy();
  });
});
