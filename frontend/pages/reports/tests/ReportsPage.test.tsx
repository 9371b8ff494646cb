import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { emptyRemittanceForm } from "../../../ground/constants";
import type { ConferenceRemittanceBatch } from "../../../ground/types";
import { createAppStore } from "../../../state";
import { changeReportsMonth } from "../handlers";
import { ReportsPage, type ReportsPageProps } from "../ReportsPage";

const batch: ConferenceRemittanceBatch = {
  id: 7,
  date: "2026-11-25",
  account: "Checking",
  accountId: 1,
  totalCents: 3000,
  recipient: "Conference Treasurer",
  reference: "",
  notes: "",
  status: "posted",
  lines: [
    { id: 9, date: "2026-11-25", fund: "Missions", fundId: 2, account: "Checking", accountId: 1, amountCents: 3000, recipient: "Conference Treasurer", reference: "", notes: "", status: "posted" },
  ],
};

function props(changes: Partial<ReportsPageProps> = {}): ReportsPageProps {
  const nothing = () => {};
  return {
    language: "English",
    dateFormat: "Auto",
    selectedMonth: { year: 2026, month: 11 },
    conferenceReport: null,
    conferenceReportError: "",
    monthlySummary: null,
    monthlySummaryError: "",
    churchProfile: null,
    funds: [],
    accounts: [],
    donations: [],
    expenses: [],
    internalTransfers: [],
    conferenceRemittances: batch.lines,
    conferenceRemittanceBatches: [batch],
    newConferenceRemittance: emptyRemittanceForm(),
    conferenceRemittanceError: "",
    canCreateConferenceRemittance: true,
    isDateInClosedMonth: () => false,
    onConferenceRemittanceChange: nothing,
    onConferenceRemittanceLineChange: nothing,
    onAddConferenceRemittanceLine: nothing,
    onRemoveConferenceRemittanceLine: nothing,
    onCreateConferenceRemittance: nothing,
    onVoidConferenceRemittanceBatch: nothing,
    onOpenMonthlyClose: nothing,
    onSelectedMonthChange: nothing,
    onLoadConferenceReport: nothing,
    onLoadMonthlySummary: nothing,
    onExportConferenceCsv: nothing,
    onExportBoardCsv: nothing,
    onPrint: nothing,
    onNavigate: nothing,
    ...changes,
  };
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const historyRows = () =>
  [...document.querySelectorAll(".remittance-history tbody tr")].map((row) =>
    [...row.children].map((cell) => cell.textContent),
  );

afterEach(cleanup);

describe("the Reports page", () => {
  it("without a report shows the letterhead only, with Export and Print disabled and no Pending", () => {
    render(<ReportsPage {...props()} />);
    expect(document.querySelector(".report-letterhead")!.textContent).toContain("Conference Report11/2026");
    expect(document.querySelector(".printable-report .summary-card")).toBeNull();
    expect(button("Export CSV").disabled).toBe(true);
    expect(button("Print / Save PDF").disabled).toBe(true);
    expect(historyRows()).toEqual([["11/25/2026", "Missions", "Checking", "Conference Treasurer", "—", "$30.00", "Void"]]);
  });

  it("shows a Viewer the report and history without actions, and the read-only note instead of the form", () => {
    render(<ReportsPage {...props({ canCreateConferenceRemittance: false })} />);
    expect(screen.getByText("This role can review the report but cannot create remittances.")).toBeTruthy();
    expect(document.querySelector(".remittance-form-panel form")).toBeNull();
    expect(historyRows()).toEqual([["11/25/2026", "Missions", "Checking", "Conference Treasurer", "—", "$30.00"]]);
  });

  it("in a closed month gives an Admin the closed-month block, no form, and a jump to the month's close per batch", () => {
    const opened: string[] = [];
    render(<ReportsPage {...props({ isDateInClosedMonth: (date) => date.startsWith("2026-11"), onOpenMonthlyClose: (date) => opened.push(date) })} />);
    expect(screen.getByText("Closed month")).toBeTruthy();
    expect(document.querySelector(".remittance-form-panel form")).toBeNull();
    expect(screen.queryByText("This role can review the report but cannot create remittances.")).toBeNull();
    for (const jump of screen.getAllByRole("button", { name: "Go to monthly close" })) fireEvent.click(jump);
    expect(opened).toEqual(["2026-11-01", "2026-11-25"]);
    expect(screen.getByText("Month closed. Reopen the month to correct.")).toBeTruthy();
  });

  it("marks the printed tab's block active only while it prints", () => {
    let afterPrint = () => {};
    const report = { year: 2026, month: 11, totalCents: 5000, byFund: [{ name: "Missions", totalCents: 5000 }], summary: "" };
    render(<ReportsPage {...props({ conferenceReport: report, onPrint: (done) => (afterPrint = done) })} />);
    const block = () => document.querySelector(".printable-report")!.className;
    expect(block()).toContain("inactive-print-report");
    fireEvent.click(button("Print / Save PDF"));
    expect(block()).toContain("active-print-report");
    expect(block()).not.toContain("inactive");
    act(() => afterPrint());
    expect(block()).toContain("inactive-print-report");
  });
});

describe("a new month on the Reports page", () => {
  it("drops the loaded conference report and monthly summary with their errors", () => {
    const store = createAppStore();
    store.patch({
      conferenceReport: { year: 2026, month: 11, totalCents: 5000, byFund: [], summary: "" },
      conferenceReportError: "old",
      monthlySummaryError: "old",
    });
    changeReportsMonth(store, { year: 2026, month: 10 });
    const state = store.get();
    expect(state.selectedMonth).toEqual({ year: 2026, month: 10 });
    expect([state.conferenceReport, state.conferenceReportError, state.monthlySummary, state.monthlySummaryError]).toEqual([null, "", null, ""]);
  });
});
