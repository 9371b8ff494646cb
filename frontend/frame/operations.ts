// The frame's own operations on the root's state: the entry decision, taking
// in a sign-in's snapshot, the storage locations and month statuses, the
// period jumps of the topbar and the pages, and the sign-out.
import { call } from "../commands";
import { recoveryKeyNotices } from "../kit/labels";
import { uiLanguageOf } from "./navigation";
import { yearMonthOf } from "../ground/periods";
import { signOutPatch, type AppStore } from "../state";
import { errorText } from "../state/run";
import type { AppSnapshot } from "../ground/types";

export async function resolveEntryScreen(): Promise<"legal" | "setup" | "login"> {
  if (!(await call("has_accepted_legal_terms"))) return "legal";
  return (await call("is_configured")) ? "login" : "setup";
}

/** Without a token nothing is asked; a failure keeps the locations held and shows its text. */
export async function loadStorageLocations(store: AppStore, token: string = store.get().sessionToken): Promise<void> {
  if (token === "") return;
  try {
    const locations = await call("get_storage_locations", { sessionToken: token });
    store.patch({ storageLocations: locations, storageLocationsError: "" });
  } catch (error) {
    store.patch({ storageLocationsError: errorText(error) });
  }
}

/** Any failure counts every month as open. */
export async function refreshMonthlyCloseStatuses(
  store: AppStore,
  token: string = store.get().sessionToken,
): Promise<void> {
  if (token === "") {
    store.patch({ monthlyCloseStatuses: [] });
    return;
  }
  try {
    const statuses = await call("list_monthly_close_statuses", { sessionToken: token });
    store.patch({ monthlyCloseStatuses: Array.isArray(statuses) ? statuses : [] });
  } catch {
    store.patch({ monthlyCloseStatuses: [] });
  }
}

export function applySessionSnapshot(store: AppStore, snapshot: AppSnapshot): void {
  store.patch({
    churchProfile: snapshot.churchProfile,
    profileForm: snapshot.churchProfile,
    user: snapshot.user,
    sessionToken: snapshot.sessionToken,
    donors: snapshot.donors ?? [],
    donations: snapshot.donations ?? [],
    expenses: snapshot.expenses ?? [],
    internalTransfers: snapshot.internalTransfers ?? [],
    conferenceRemittances: snapshot.conferenceRemittances ?? [],
    conferenceRemittanceBatches: snapshot.conferenceRemittanceBatches ?? [],
    funds: snapshot.funds ?? [],
    accounts: snapshot.accounts ?? [],
    weeklyBatches: snapshot.weeklyBatches ?? [],
    departments: snapshot.departments ?? [],
    statements: [],
    statementsError: "",
  });
  void loadStorageLocations(store, snapshot.sessionToken);
  if (typeof snapshot.recoveryKey === "string" && snapshot.recoveryKey !== "") {
    const texts = recoveryKeyNotices[uiLanguageOf(snapshot.churchProfile)];
    store.patch({
      recoveryKeyNotice: { recoveryKey: snapshot.recoveryKey, title: texts.firstTitle, message: texts.firstMessage },
    });
  }
}

export function openMonthlyCloseFor(store: AppStore, date: string): void {
  const period = yearMonthOf(date);
  if (period !== null) {
    store.patch((current) => ({
      selectedMonth: period,
      selectedYear: period.year,
      statementFilters: { ...current.statementFilters, year: period.year },
      monthlySummary: null,
      monthlySummaryError: "",
    }));
  }
  store.patch({ activeSection: "Monthly Close" });
}

export function changeTopbarYear(store: AppStore, year: number): void {
  if (!Number.isInteger(year)) return;
  store.patch((current) => ({
    selectedYear: year,
    selectedMonth: { ...current.selectedMonth, year },
    statementFilters: { ...current.statementFilters, year },
    monthlySummary: null,
    monthlySummaryError: "",
    conferenceReport: null,
    conferenceReportError: "",
    annualSummary: null,
    annualSummaryError: "",
    statements: [],
    statementsError: "",
  }));
}

/** Ends the session in the core when one is held (a failure only warns), then clears what a sign-out clears. */
export function signOutAndReset(store: AppStore): Promise<boolean> {
  return store.exclusive("sign-out", async () => {
    const token = store.get().sessionToken;
    if (token !== "") {
      try {
        await call("logout", { sessionToken: token });
      } catch (error) {
        console.warn("Could not invalidate backend session during logout.", error);
      }
    }
    store.patch(signOutPatch());
  });
}
