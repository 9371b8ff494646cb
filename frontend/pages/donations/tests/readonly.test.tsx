import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyDonationForm, emptyDonorForm, emptyWeeklyBatchForm } from "../../../ground/constants";
import type { Donation, Donor, WeeklyBatch } from "../../../ground/types";
import { WeeklyBatchesPage } from "../../batches/WeeklyBatchesPage";
import { DonorsPage, donorLanguageText, yearTotals } from "../../donors/DonorsPage";
import { DonationsPage } from "../DonationsPage";

afterEach(cleanup);

const donation = (id: number, date: string, donorId: number, amountCents: number): Donation => ({
  id, date, donorId, weeklyBatchId: null, donor: "Ana", fund: "Tithes", fundId: 1, account: "Checking", accountId: 1, amountCents, reference: "",
});
const donors: Donor[] = [
  { id: 1, name: "Ana", email: "", phone: "", preferredLanguage: "Spanish", yearTotalCents: 0, status: "Active" },
  { id: 2, name: "Ben", email: "", phone: "", preferredLanguage: "", yearTotalCents: 0, status: "Active" },
];
const batch: WeeklyBatch = {
  id: 1, title: "Week 1", weekStartDate: "2026-03-01", weekEndDate: "2026-03-07", depositDate: "", status: "closed", notes: "",
  totalCents: 5000, countedTotalCents: 5500, differenceCents: 500, closedAt: "", closeNotes: "",
};

describe("the Donors page's year column", () => {
  it("counts only the topbar year's donations, by donor; a donor without any shows $0.00", () => {
    const donations = [donation(1, "2026-01-05", 1, 1000), donation(2, "2026-12-31", 1, 250), donation(3, "2025-12-31", 1, 9999), donation(4, "20260-01-01", 2, 7)];
    expect([...yearTotals(donations, 2026)]).toEqual([[1, 1250]]);
    render(
      <DonorsPage language="Spanish" donorError="" donors={donors} donations={donations} selectedYear={2026} newDonor={emptyDonorForm}
        onDonorChange={vi.fn()} onSubmit={vi.fn()} onNavigate={vi.fn()} canEdit={false} />,
    );
    expect(screen.getByRole("columnheader", { name: "Total 2026" })).toBeTruthy();
    const rows = screen.getAllByRole("row").slice(1).map((row) => within(row).getAllByRole("cell").map((cell) => cell.textContent));
    expect(rows).toEqual([
      ["Ana", "", "", "Español", "$12.50", "Activo"],
      ["Ben", "", "", "Inglés", "$0.00", "Activo"],
    ]);
    expect(donorLanguageText("", "English")).toBe("");
  });
});

describe("a role without the right to edit", () => {
  it("sees the donations with 'Read only' in each action cell and the viewer's panel instead of the form", () => {
    render(
      <DonationsPage language="English" dateFormat="Auto" donationError="" donors={donors} donations={[donation(1, "2026-03-01", 1, 1000)]}
        newDonation={emptyDonationForm()} editingDonationId={null} onDonationChange={vi.fn()} onStartEdit={vi.fn()} onVoid={vi.fn()}
        onCancelEdit={vi.fn()} isDateInClosedMonth={() => true} onOpenMonthlyClose={vi.fn()} funds={[]} accounts={[]} weeklyBatches={[]}
        expenses={[]} internalTransfers={[]} conferenceRemittances={[]} onSubmit={vi.fn()} canEdit={false} />,
    );
    expect(screen.getAllByRole("cell").at(-1)?.textContent).toBe("Read only");
    expect(screen.getByRole("heading", { name: "Viewer access" })).toBeTruthy();
    expect(screen.getByText("This role can review donations but cannot add, edit, or void them.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("sees the weekly batches without Close, Reopen or the form", () => {
    render(
      <WeeklyBatchesPage language="Spanish" dateFormat="Auto" weeklyBatchError="" weeklyBatches={[batch, { ...batch, id: 2, status: "open" }]}
        newWeeklyBatch={emptyWeeklyBatchForm()} onWeeklyBatchChange={vi.fn()} onSubmit={vi.fn()} onCloseBatch={vi.fn()} onReopenBatch={vi.fn()}
        canEdit={false} />,
    );
    const rows = screen.getAllByRole("row").slice(1).map((row) => within(row).getAllByRole("cell").map((cell) => cell.textContent));
    expect(rows).toEqual([
      ["Week 1", "01/03/2026", "07/03/2026", "-", "cerrado", "$50.00", "$55.00", "$5.00", "Solo lectura"],
      ["Week 1", "01/03/2026", "07/03/2026", "-", "abierto", "$50.00", "—", "—", "Solo lectura"],
    ]);
    expect(screen.getByText("Este rol puede revisar los lotes semanales, pero no puede crearlos.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });
});
