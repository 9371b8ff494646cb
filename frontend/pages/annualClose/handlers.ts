// The Annual Close page's handlers: the year's summary, its blockers, and the
// close and reopen dialogs. Every figure and blocker comes from the core.
import { coreTexts } from "../../ground/coreTexts";
import { focusPageHeading } from "../../kit/arrival";
import { padTwo } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { AnnualCloseBalanceWarning, AnnualSummary, Language } from "../../ground/types";
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import { listAfter } from "../monthlyClose/handlers";
import { monthNames } from "../monthlyClose/labels";
import "./commands";

const yearRefusals: readonly [string, string][] = [
  [coreTexts.yearUnclosedMonths, "No se puede cerrar el año porque estos meses todavía no están cerrados: "],
  [coreTexts.yearNegativeFunds, "No se puede cerrar el año porque hay fondos con saldo negativo: "],
  [coreTexts.yearNegativeAccounts, "No se puede cerrar el año porque hay cuentas con saldo negativo: "],
];

/** The core's refusals of a year close that are shown in Spanish; any other text stays as it is. */
export function translateCloseYearError(text: string, language: Language): string {
  if (language !== "Spanish") return text;
  for (const [english, spanish] of yearRefusals) {
    const list = listAfter(text, english);
    if (list !== null) return `${spanish}${list}.`;
  }
  return text;
}

export interface BlockerLabels {
  unclosedMonths: string;
  negativeFunds: string;
  negativeAccounts: string;
}

export interface Blocker {
  label: string;
  detail: string;
}

const balances = (warnings: readonly AnnualCloseBalanceWarning[]) =>
  warnings.map((warning) => `${warning.name}: ${formatMoney(warning.balanceCents)}`).join(" · ");

/** What keeps the year from closing, as the summary reports it. */
export function annualBlockers(summary: AnnualSummary | null, labels: BlockerLabels): Blocker[] {
  if (summary === null) return [];
  const blockers: Blocker[] = [];
  if (summary.unclosedMonths.length > 0) {
    blockers.push({ label: labels.unclosedMonths, detail: summary.unclosedMonths.map(padTwo).join(", ") });
  }
  if (summary.negativeFunds.length > 0) blockers.push({ label: labels.negativeFunds, detail: balances(summary.negativeFunds) });
  if (summary.negativeAccounts.length > 0) {
    blockers.push({ label: labels.negativeAccounts, detail: balances(summary.negativeAccounts) });
  }
  return blockers;
}

/**
 * A net-by-month row's name on the page: in Spanish each blank-separated
 * English month name becomes the Spanish one. The core names the rows
 * "YYYY-MM", so they show the same in both languages.
 */
export function monthRowName(name: string, language: Language): string {
  if (language !== "Spanish") return name;
  return name
    .split(" ")
    .map((word) => {
      const index = monthNames.English.indexOf(word);
      return index < 0 ? word : monthNames.Spanish[index];
    })
    .join(" ");
}

export function yearReopenReasonRequired(language: Language): string {
  return language === "Spanish" ? "Escribe una razón para reabrir este año." : "A reason is required to reopen this year.";
}

export function loadAnnualSummary(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "load-annual-summary",
    clear: ["annualSummaryError"],
    command: "get_annual_summary",
    args: (state) => ({ input: { year: state.selectedYear }, sessionToken: state.sessionToken }),
    error: "annualSummaryError",
    success: (annualSummary) => ({ annualSummary }),
  });
}

/** A new year here drops the summary of the old one. */
export function changeSelectedYear(store: AppStore, selectedYear: number): void {
  store.patch({ selectedYear, annualSummary: null, annualSummaryError: "" });
}

export function openYearClose(store: AppStore): void {
  store.patch({ annualSummaryError: "", annualCloseDialog: { notes: "" } });
}

export function openYearReopen(store: AppStore): void {
  store.patch({ annualSummaryError: "", annualReopenDialog: { reason: "" } });
}

export function shutYearDialogs(store: AppStore): void {
  // Opening a dialog emptied the error line, so what it holds now is the dialog's.
  store.patch({ annualCloseDialog: null, annualReopenDialog: null, annualSummaryError: "" });
}

/** A year close changes no month status, so none are reloaded. */
export function submitYearClose(store: AppStore, language: Language): Promise<boolean> {
  if (store.get().annualCloseDialog === null) return Promise.resolve(false);
  return run(store, {
    action: "close-year",
    clear: ["annualSummaryError"],
    command: "close_year",
    args: (state) => ({
      input: { year: state.selectedYear, notes: state.annualCloseDialog?.notes ?? "" },
      sessionToken: state.sessionToken,
    }),
    error: "annualSummaryError",
    errorText: (text) => translateCloseYearError(text, language),
    success: (annualSummary) => {
      focusPageHeading();
      return { annualSummary, annualCloseDialog: null };
    },
  });
}

export function submitYearReopen(store: AppStore, language: Language): Promise<boolean> {
  if (store.get().annualReopenDialog === null) return Promise.resolve(false);
  return run(store, {
    action: "reopen-year",
    clear: ["annualSummaryError"],
    check: (state) => ((state.annualReopenDialog?.reason ?? "").trim() === "" ? yearReopenReasonRequired(language) : ""),
    command: "reopen_year",
    args: (state) => ({
      input: { year: state.selectedYear, notes: state.annualReopenDialog?.reason ?? "" },
      sessionToken: state.sessionToken,
    }),
    error: "annualSummaryError",
    success: (annualSummary) => {
      focusPageHeading();
      return { annualSummary, annualReopenDialog: null };
    },
  });
}
