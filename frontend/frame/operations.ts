// The frame's own operations on the root's state: the entry decision, taking
// in a sign-in's snapshot, the storage locations and month statuses, and the
// period jumps of the topbar and the pages. (The sign-out is state/signOut.ts:
// a restore ends with one too.)
import { call } from "../commands";
import { invoke } from "../invoke";
import { recoveryKeyNotices } from "../kit/labels";
import { uiLanguageOf } from "../ground/navigation";
import { yearMonthOf } from "../ground/periods";
import { snapshotKeys } from "../pages/registry";
import type { AppState, AppStore } from "../state";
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

/**
 * Takes in a sign-in's answer: the session itself here, and each list a
 * registered section takes (its descriptor's `snapshotKeys`) into the state
 * field of the same name, an absent list as an empty one.
 */
export function applySessionSnapshot(store: AppStore, snapshot: AppSnapshot): void {
  const answer = snapshot as unknown as Readonly<Record<string, unknown>>;
  const lists: Record<string, unknown> = {};
  for (const key of snapshotKeys()) lists[key] = answer[key] ?? [];
  store.patch({
    ...(lists as Partial<AppState>),
    churchProfile: snapshot.churchProfile,
    profileForm: snapshot.churchProfile,
    user: snapshot.user,
    sessionToken: snapshot.sessionToken,
    // No page shows the departments yet; the session holds them for the pages to come.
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

// A sign-in list named `fooBars` is given again by the core's `list_foo_bars`,
// where the core has one (the departments have none).
export const listCommandOf = (key: string) => `list_${key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`)}`;

/**
 * After a change the core saved but could not answer with its lists: each
 * sign-in list again from its list command, then the month statuses. A list
 * that fails again (the disk is still full) keeps what is shown.
 */
export async function reloadSessionLists(store: AppStore): Promise<void> {
  const token = store.get().sessionToken;
  if (token === "") return;
  for (const key of snapshotKeys()) {
    if (key === "departments") continue;
    try {
      const list = await invoke<unknown>(listCommandOf(key), { sessionToken: token });
      if (Array.isArray(list)) store.patch({ [key]: list } as Partial<AppState>);
    } catch {
      // Kept as shown.
    }
  }
  await refreshMonthlyCloseStatuses(store, token);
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
