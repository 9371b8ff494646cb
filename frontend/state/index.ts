// The whole application state: the slices of every area, owned by the root.
// The shared areas are listed here (the session's lists, the entry screens,
// the areas several pages use). A page that owns state of its own keeps its
// slice in its section descriptor: the page registry registers the slice
// (`registerSlice`) and the page adds its fields' types to `SectionStates`
// by declaration merging, so neither this file nor the frame changes for it.
// The initial state, the sign-out and the language change follow from the
// slices.
import type { AuditState } from "./audit";
import { auditSlice } from "./audit";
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
  SettingsState &
  SectionStates;

/**
 * The fields of the slices the pages own, added by each page's section file:
 *
 *   declare module "../../state" {
 *     interface SectionStates extends PledgesState {}
 *   }
 */
export interface SectionStates {}

export type AppStore = Store<AppState>;

/** The fields of the state that hold a text (error and success lines among them). */
export type TextField = { [K in keyof AppState]: AppState[K] extends string ? K : never }[keyof AppState];

/** A slice of any area, as the root handles them all alike. */
export interface AnySlice {
  readonly initial: object;
  readonly clearedOnSignOut: readonly PropertyKey[];
  readonly messages: readonly PropertyKey[];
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
  settingsSlice,
];

// The pages' own slices, in the order their sections were registered.
const sectionSlices: AnySlice[] = [];

/**
 * Adds a page's own slice (the page registry does, for each section that has
 * one); stores made from then on start with its fields. A field another slice
 * already holds is refused: two owners would silently share one value.
 */
export function registerSlice(slice: AnySlice): void {
  const held = new Set(allSlices().flatMap((owner) => Object.keys(owner.initial)));
  const taken = Object.keys(slice.initial).filter((key) => held.has(key));
  if (taken.length > 0) throw new Error(`State fields already held by another slice: ${taken.join(", ")}`);
  sectionSlices.push(slice);
}

function allSlices(): readonly AnySlice[] {
  return [...slices, ...sectionSlices];
}

export function initialAppState(): AppState {
  return Object.assign({}, ...allSlices().map((slice) => slice.initial)) as AppState;
}

/**
 * What a sign-out changes: every field a slice lists goes back to its initial
 * value, and the sign-in screen is shown. Every other field keeps its value.
 */
export function signOutPatch(): Partial<AppState> {
  const changes: Record<string, unknown> = {};
  for (const slice of allSlices()) {
    const initial = slice.initial as Record<PropertyKey, unknown>;
    for (const key of slice.clearedOnSignOut) changes[key as string] = initial[key];
  }
  return { ...(changes as Partial<AppState>), appScreen: "login" };
}

/**
 * Every error and success line of the shared slices (a page's own slice lists
 * its own, `messages`). They hold texts as they were written (the core's in
 * English, the page's in the language of the moment), so a change of language
 * empties them rather than show them in the old one.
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
  "profileError",
  "profileSuccess",
  "userManagementError",
  "userManagementSuccess",
  "passwordError",
  "passwordSuccess",
];

export function emptiedMessages(): Partial<AppState> {
  const fields = [...messageFields, ...sectionSlices.flatMap((slice) => slice.messages)];
  return Object.fromEntries(fields.map((field) => [field, ""])) as Partial<AppState>;
}

export function createAppStore(): AppStore {
  return createStore(initialAppState());
}

export type { AppScreen, SelectedMonth, StatementFilters } from "./screen";
export type { LoginData } from "./entry";
export type { EditingUser, PasswordForm } from "./settings";
