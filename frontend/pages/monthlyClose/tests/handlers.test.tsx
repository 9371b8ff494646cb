import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AnnualSummary, ChurchProfile, MonthlySummary } from "../../../ground/types";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import { testPageContext } from "../../testing";
import recorded from "./close.answers.json";
import { setup } from "./close.scenarios.mjs";

const exchanges = (recorded as unknown as Record<string, Exchange[]>).monthAndYear;
let core: ReplayCore = replayCore();
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const { loadMonthlySummary, openMonthClose, openMonthReopen, submitMonthClose, submitMonthReopen } = await import(
  "../handlers"
);
const { annualBlockers, loadAnnualSummary, monthRowName, openYearClose, submitYearClose, submitYearReopen, openYearReopen } =
  await import("../../annualClose/handlers");
const { refreshMonthlyCloseStatuses } = await import("../../../frame/operations");
const { MonthlyClosePage, monthButtons } = await import("../MonthlyClosePage");
const { yearButtons } = await import("../../annualClose/AnnualClosePage");
const { annualCloseLabels } = await import("../../annualClose/labels");

afterEach(() => {
  cleanup();
  expect(core.unrecorded).toEqual([]);
});

const reply = (cmd: string, index = 0) => exchanges.filter((e) => e.cmd === cmd)[index];
const sessionToken = reply("get_monthly_summary").args.sessionToken as string;
const openMarch = reply("get_monthly_summary").reply.ok as MonthlySummary;
const closedMarch = reply("close_month", 1).reply.ok as MonthlySummary;
const reopenedMarch = reply("reopen_month").reply.ok as MonthlySummary;
const year = reply("get_annual_summary").reply.ok as AnnualSummary;

function context(language: "English" | "Spanish" = "English", role = "Treasurer") {
  core = replayCore(exchanges);
  const app = testPageContext({
    language,
    role,
    state: {
      churchProfile: { ...setup, defaultLanguage: language } as unknown as ChurchProfile,
      sessionToken,
      selectedMonth: { year: 2026, month: 3 },
      selectedYear: 2026,
    },
  });
  const refresh = (token?: string) => refreshMonthlyCloseStatuses(app.store, token);
  return { ...app, refresh };
}

describe("the month close handlers against the core's answers", () => {
  it("load the month, show a refused close in Spanish with the dialog kept, then close and reload the statuses", async () => {
    const { store, refresh } = context("Spanish");
    await loadMonthlySummary(store);
    expect(store.get().monthlySummary).toEqual(openMarch);

    openMonthClose(store);
    await submitMonthClose(store, "Spanish", refresh);
    expect(store.get().monthlySummaryError).toBe(
      "No se puede cerrar el mes porque hay fondos con saldo negativo: General: -$50.00.",
    );
    expect(store.get().monthlyCloseDialog).toEqual({ notes: "" });
    expect(store.get().monthlySummary).toEqual(openMarch);

    // The month is mended beside the page, then closed with notes.
    await core.invoke("create_donation", reply("create_donation").args);
    store.patch({ monthlyCloseDialog: { notes: "Reviewed" } });
    await submitMonthClose(store, "Spanish", refresh);
    expect(store.get().monthlySummaryError).toBe("");
    expect(store.get().monthlySummary).toEqual(closedMarch);
    expect(store.get().monthlyCloseDialog).toBeNull();
    expect(store.get().monthlyCloseStatuses).toEqual([{ year: 2026, month: 3, status: "closed" }]);
    expect(core.calls("close_month").map((args) => (args.input as { notes: string }).notes)).toEqual(["", "Reviewed"]);
  });

  it("refuse a blank reopen reason without sending, then reopen with the reason as typed", async () => {
    const { store, refresh } = context();
    store.patch({ monthlySummary: closedMarch });
    openMonthReopen(store);
    store.patch({ monthlyReopenDialog: { reason: "  \n " } });
    await submitMonthReopen(store, "English", refresh);
    expect(store.get().monthlySummaryError).toBe("A reason is required to reopen this month.");
    expect(core.calls("reopen_month")).toEqual([]);

    store.patch({ monthlyReopenDialog: { reason: "Wrong fund" } });
    await submitMonthReopen(store, "English", refresh);
    expect(store.get().monthlySummary).toEqual(reopenedMarch);
    expect(store.get().monthlyReopenDialog).toBeNull();
    expect(core.calls("list_monthly_close_statuses")).toHaveLength(1);
  });
});

describe("the year close handlers against the core's answers", () => {
  it("show the core's unclosed months in Spanish and keep the dialog; a blank reason sends nothing", async () => {
    const { store } = context("Spanish");
    openYearClose(store);
    await submitYearClose(store, "Spanish");
    expect(store.get().annualSummaryError).toBe(
      "No se puede cerrar el año porque estos meses todavía no están cerrados: 01, 02, 03, 04, 05, 06, 07, 08, 09, 10, 11, 12.",
    );
    expect(store.get().annualCloseDialog).toEqual({ notes: "" });

    openYearReopen(store);
    await submitYearReopen(store, "Spanish");
    expect(store.get().annualSummaryError).toBe("Escribe una razón para reabrir este año.");
    expect(core.calls("reopen_year")).toEqual([]);
  });

  it("load the year and derive its blockers in order, months in two digits", async () => {
    const { store } = context();
    await core.invoke("create_donation", reply("create_donation").args);
    await core.invoke("close_month", reply("close_month", 1).args);
    await core.invoke("reopen_month", reply("reopen_month").args);
    await loadAnnualSummary(store);
    expect(store.get().annualSummary).toEqual(year);
    const labels = annualCloseLabels.English;
    expect(annualBlockers(year, labels)).toEqual([
      { label: "Unclosed months", detail: "01, 02, 03, 04, 05, 06, 07, 08, 09, 10, 11, 12" },
    ]);
    const mixed: AnnualSummary = {
      ...year,
      unclosedMonths: [3, 11],
      negativeFunds: [{ name: "Building", balanceCents: -1250 }, { name: "Youth", balanceCents: -5 }],
      negativeAccounts: [{ name: "Savings", balanceCents: -100000 }],
    };
    expect(annualBlockers(mixed, annualCloseLabels.Spanish)).toEqual([
      { label: "Meses no cerrados", detail: "03, 11" },
      { label: "Fondos con saldo negativo al final del año", detail: "Building: -$12.50 · Youth: -$0.05" },
      { label: "Cuentas con saldo negativo al final del año", detail: "Savings: -$1,000.00" },
    ]);
    expect(yearButtons(true, mixed, 3)).toEqual({ close: false, reopen: false });
    expect(annualBlockers(null, labels)).toEqual([]);
  });
});

describe("which close buttons work", () => {
  it.each([
    ["a Viewer, whatever the summary", false, closedMarch, 0, { close: false, reopen: false }],
    ["no summary loaded", true, null, 0, { close: false, reopen: false }],
    ["an open month with a critical item", true, openMarch, 1, { close: false, reopen: false }],
    ["an open month with warnings only", true, openMarch, 0, { close: true, reopen: false }],
    ["a closed month", true, closedMarch, 0, { close: false, reopen: true }],
    ["a reopened month, closable again", true, reopenedMarch, 0, { close: true, reopen: false }],
  ] as const)("for %s", (_case, canClose, summary, critical, expected) => {
    expect(monthButtons(canClose, summary, critical)).toEqual(expected);
    const asYear = summary && ({ ...year, closeStatus: summary.closeStatus } as AnnualSummary);
    expect(yearButtons(canClose, asYear, critical)).toEqual(expected);
  });

  it("lets a Viewer calculate, print and export but not close or reopen", () => {
    const noop = () => {};
    const page = (summary: MonthlySummary | null) => (
      <MonthlyClosePage
        language="English"
        dateFormat="Auto"
        selectedMonth={{ year: 2026, month: 3 }}
        onSelectedMonthChange={noop}
        summary={summary}
        error=""
        onLoadSummary={noop}
        onCloseMonth={noop}
        onReopenMonth={noop}
        onPrintChecklist={noop}
        onPrintReport={noop}
        onExportCsv={noop}
        churchProfile={null}
        reviewItems={[]}
        criticalItems={[]}
        fundRows={[]}
        accountRows={[]}
        canClose={false}
      />
    );
    const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
    const view = render(page(null));
    expect(screen.getByText(/^Read-only role:/)).toBeTruthy();
    expect(button("Export CSV").disabled).toBe(true);
    expect(button("Print / Save PDF").disabled).toBe(true);
    expect(button("Calculate month").disabled).toBe(false);
    expect(button("Print checklist").disabled).toBe(false);
    // Before a summary the checklist is kept for printing only, and the letterhead names no church.
    expect(document.querySelector(".monthly-checklist.print-only")).not.toBeNull();
    expect(screen.getByRole("heading", { name: "Church Name" })).toBeTruthy();

    view.rerender(page(reopenedMarch));
    expect(button("Close month").disabled).toBe(true);
    expect(button("Reopen").disabled).toBe(true);
    expect(button("Export CSV").disabled).toBe(false);
    expect(button("Print / Save PDF").disabled).toBe(false);
    expect(document.querySelector(".monthly-checklist.print-only")).toBeNull();
    expect(screen.getByText("reopened", { selector: ".summary-value" })).toBeTruthy();
  });
});

describe("monthRowName", () => {
  it.each([
    ["2026-03", "Spanish", "2026-03"],
    ["March 2026", "Spanish", "marzo 2026"],
    ["March 2026", "English", "March 2026"],
    ["Marching band", "Spanish", "Marching band"],
  ] as const)("shows %j in %s as %j", (name, language, shown) => {
    expect(monthRowName(name, language)).toBe(shown);
  });
});
