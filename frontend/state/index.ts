// The whole application state: the slices of every area, owned by the root.
// A new area adds its slice file here (its type to AppState and its slice to
// `slices`); the initial state and the sign-out follow from the slices.
import type { AuditState } from "./audit";
import { auditSlice } from "./audit";
import type { BackupState } from "./backup";
import { backupSlice } from "./backup";
import type { BatchesState } from "./batches";
import { batchesSlice } from "./batches";
import type { CloseState } from "./close";
import { closeSlice } from "./close";
import type { DonationsState } from "./donations";
import { donationsSlice } from "./donations";
import type { EntryState } from "./entry";
import { entrySlice } from "./entry";
import type { ExpensesState } from "./expenses";
import { expensesSlice } from "./expenses";
import type { FundsState } from "./funds";
import { fundsSlice } from "./funds";
import type { RemittancesState } from "./remittances";
import { remittancesSlice } from "./remittances";
import type { ReportsState } from "./reports";
import { reportsSlice } from "./reports";
import type { ScreenState } from "./screen";
import { screenSlice } from "./screen";
import type { SessionState } from "./session";
import { sessionSlice } from "./session";
import type { SettingsState } from "./settings";
import { settingsSlice } from "./settings";
import { createStore, type Store } from "./store";
import type { TransfersState } from "./transfers";
import { transfersSlice } from "./transfers";

export type AppState = ScreenState &
  EntryState &
  SessionState &
  CloseState &
  ReportsState &
  AuditState &
  DonationsState &
  BatchesState &
  ExpensesState &
  TransfersState &
  FundsState &
  RemittancesState &
  BackupState &
  SettingsState;

export type AppStore = Store<AppState>;

/** The fields of the state that hold a text (error and success lines among them). */
export type TextField = { [K in keyof AppState]: AppState[K] extends string ? K : never }[keyof AppState];

/** A slice of any area, as the root handles them all alike. */
interface AnySlice {
  readonly initial: object;
  readonly clearedOnSignOut: readonly PropertyKey[];
}

export const slices: readonly AnySlice[] = [
  screenSlice,
  entrySlice,
  sessionSlice,
  closeSlice,
  reportsSlice,
  auditSlice,
  donationsSlice,
  batchesSlice,
  expensesSlice,
  transfersSlice,
  fundsSlice,
  remittancesSlice,
  backupSlice,
  settingsSlice,
];

export function initialAppState(): AppState {
  return Object.assign({}, ...slices.map((slice) => slice.initial)) as AppState;
}

/**
 * What a sign-out changes: every field a slice lists goes back to its initial
 * value, and the sign-in screen is shown. Every other field keeps its value.
 */
export function signOutPatch(): Partial<AppState> {
  const changes: Record<string, unknown> = {};
  for (const slice of slices) {
    const initial = slice.initial as Record<PropertyKey, unknown>;
    for (const key of slice.clearedOnSignOut) changes[key as string] = initial[key];
  }
  return { ...(changes as Partial<AppState>), appScreen: "login" };
}

/**
 * Every error and success line the pages show. They hold texts as they were
 * written (the core's in English, the page's in the language of the moment), so
 * a change of language empties them rather than show them in the old one.
 */
export const messageFields: readonly TextField[] = [
  "legalError",
  "setupError",
  "loginError",
  "recoveryError",
  "recoveryMessage",
  "storageLocationsError",
  "monthlySummaryError",
  "annualSummaryError",
  "conferenceReportError",
  "statementsError",
  "auditLogsError",
  "journalIntegrityError",
  "donorError",
  "donationError",
  "expenseError",
  "transferError",
  "weeklyBatchError",
  "fundError",
  "accountError",
  "voidError",
  "conferenceRemittanceError",
  "backupMessage",
  "backupError",
  "profileError",
  "profileSuccess",
  "userManagementError",
  "userManagementSuccess",
  "passwordError",
  "passwordSuccess",
];

export function emptiedMessages(): Partial<AppState> {
  return Object.fromEntries(messageFields.map((field) => [field, ""])) as Partial<AppState>;
}

export function createAppStore(): AppStore {
  return createStore(initialAppState());
}

export type { AppScreen, SelectedMonth, StatementFilters } from "./screen";
export type { LoginData } from "./entry";
export type { EditingUser, PasswordForm } from "./settings";
