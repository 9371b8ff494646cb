// The Monthly Close page's handlers: the month's summary, and the close and
// reopen dialogs. Each close or reopen answers the month's fresh summary and
// reloads the month statuses that guard the entry pages.
import { coreTexts } from "../../ground/coreTexts";
import { focusPageHeading } from "../../kit/arrival";
import type { Language } from "../../ground/types";
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import type { SelectedMonth } from "../../state";
import "./commands";

const negativeFundsPrefix = coreTexts.monthNegativeFunds;
const negativeAccountsPrefix = coreTexts.monthNegativeAccounts;
const openBatchesText = coreTexts.openWeeklyBatches;

// The list between the core's fixed opening and its final full stop, when the text is exactly that.
export function listAfter(text: string, prefix: string): string | null {
  if (!text.startsWith(prefix) || !text.endsWith(".")) return null;
  const list = text.slice(prefix.length, -1);
  return list === "" ? null : list;
}

/** The core's refusals of a month close that are shown in Spanish; any other text stays as it is. */
export function translateCloseMonthError(text: string, language: Language): string {
  if (language !== "Spanish") return text;
  if (text === openBatchesText) {
    return "No se puede cerrar el mes porque todavía hay lotes semanales abiertos. Cierra todos los lotes semanales de ese mes antes de cerrar el mes.";
  }
  const funds = listAfter(text, negativeFundsPrefix);
  if (funds !== null) return `No se puede cerrar el mes porque hay fondos con saldo negativo: ${funds}.`;
  const accounts = listAfter(text, negativeAccountsPrefix);
  if (accounts !== null) return `No se puede cerrar el mes porque hay cuentas con saldo negativo: ${accounts}.`;
  return text;
}

export function reopenReasonRequired(language: Language): string {
  return language === "Spanish" ? "Escribe una razón para reabrir este mes." : "A reason is required to reopen this month.";
}

/** Asks the core for the selected month's summary. */
export function loadMonthlySummary(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "load-monthly-summary",
    clear: ["monthlySummaryError"],
    command: "get_monthly_summary",
    args: (state) => ({ input: { ...state.selectedMonth }, sessionToken: state.sessionToken }),
    error: "monthlySummaryError",
    success: (monthlySummary) => ({ monthlySummary }),
  });
}

/** A new month here drops the summary of the old one. */
export function changeSelectedMonth(store: AppStore, selectedMonth: SelectedMonth): void {
  store.patch({ selectedMonth, monthlySummary: null, monthlySummaryError: "" });
}

export function openMonthClose(store: AppStore): void {
  store.patch({ monthlySummaryError: "", monthlyCloseDialog: { notes: "" } });
}

export function openMonthReopen(store: AppStore): void {
  store.patch({ monthlySummaryError: "", monthlyReopenDialog: { reason: "" } });
}

export function shutMonthDialogs(store: AppStore): void {
  // Opening a dialog emptied the error line, so what it holds now is the dialog's.
  store.patch({ monthlyCloseDialog: null, monthlyReopenDialog: null, monthlySummaryError: "" });
}

type RefreshStatuses = (token?: string) => Promise<void>;

export function submitMonthClose(store: AppStore, language: Language, refreshStatuses: RefreshStatuses): Promise<boolean> {
  if (store.get().monthlyCloseDialog === null) return Promise.resolve(false);
  return run(store, {
    action: "close-month",
    clear: ["monthlySummaryError"],
    command: "close_month",
    args: (state) => ({
      input: { ...state.selectedMonth, notes: state.monthlyCloseDialog?.notes ?? "" },
      sessionToken: state.sessionToken,
    }),
    error: "monthlySummaryError",
    errorText: (text) => translateCloseMonthError(text, language),
    success: async (monthlySummary, started) => {
      store.patch({ monthlySummary });
      await refreshStatuses(started.sessionToken);
      focusPageHeading();
      return { monthlyCloseDialog: null };
    },
  });
}

export function submitMonthReopen(store: AppStore, language: Language, refreshStatuses: RefreshStatuses): Promise<boolean> {
  if (store.get().monthlyReopenDialog === null) return Promise.resolve(false);
  return run(store, {
    action: "reopen-month",
    clear: ["monthlySummaryError"],
    check: (state) => ((state.monthlyReopenDialog?.reason ?? "").trim() === "" ? reopenReasonRequired(language) : ""),
    command: "reopen_month",
    args: (state) => ({
      input: { ...state.selectedMonth, notes: state.monthlyReopenDialog?.reason ?? "" },
      sessionToken: state.sessionToken,
    }),
    error: "monthlySummaryError",
    success: async (monthlySummary, started) => {
      store.patch({ monthlySummary });
      await refreshStatuses(started.sessionToken);
      focusPageHeading();
      return { monthlyReopenDialog: null };
    },
  });
}
