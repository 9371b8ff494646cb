// The page registry: which page the page switch draws for each section.
// A section without an entry shows the reserved "coming next" panel.
//
// How a page is added (Funds as the example):
//
// 1. Its folder, `pages/funds/`:
//    - `FundsPage.tsx`: the view. It takes the props its description gives
//      and draws them with the kit (`kit/`: Field, SelectField, MoneyInput,
//      DateInput, TextAreaField, ErrorLine, SuccessLine, ModalDialog,
//      DataTable). No command calls and no state beyond small local UI state.
//    - `handlers.ts`: the page's handlers, as functions of the store. Each
//      control's action goes through `run` (state/run.ts) with an `action`
//      name of its own (a row's button adds the row's id, e.g.
//      `archive-fund:${id}`), so a double click sends one call. Read the
//      state with `store.get()` when the handler needs it, not from the drawn
//      props; take the language when the handler starts.
//    - `labels.ts`: its texts, one `labelTable(english, spanish)` per table
//      (kit/labelTable.ts). The compiler refuses a key missing in one
//      language, and a test checks every `labels.ts` for the same keys.
//    - `commands.ts`: the commands it sends, added to the typed command map
//      by declaration merging (see commands.ts), with their input records.
//    - `index.tsx`: the registered component, `(props: PageProps) => ...`,
//      which feeds the view from `app` (state, language, dateFormat,
//      canEdit, frame operations) and wires the handlers to `app.store`.
//    - `tests/`: unit tests of the view and handlers (vitest). Feed them
//      answers recorded from the real core (see frame/tests/recorded.ts),
//      not a hand-made imitation of it.
// 2. Its state: the page's fields already live in its area's slice in
//    `state/` (funds.ts for Funds and Accounts). Give them their real types
//    there; a new field gets its initial value there and, when a sign-out
//    clears it, a place in the slice's cleared list.
// 3. One line below: `Funds: lazyPage(() => import("./funds").then((m) => m.FundsRoute)),`.
//    Each page is its own script file, fetched when its section is first
//    opened (see lazyPage.ts); what two pages share becomes a file of its
//    own, fetched with the first of them. Import a page only through this
//    registry: a static import of it from the frame would load it at start.
// 4. End to end: a page model in `tests/e2e/models/` (its selectors and the
//    user's actions on it, in the user's words) and a test file
//    `tests/e2e/<page>.test.mjs` whose tests each start the window on their
//    own prepared data folder (`tests/e2e/prepared.mjs`), in English and
//    Spanish, at 1280 x 820 and 1100 x 720, with screenshots you look at.
import type { Section } from "../frame/constants";
import { lazyPage, type LazyPage } from "./lazyPage";

export const pageRegistry: Partial<Record<Section, LazyPage>> = {
  "Annual Statements": lazyPage(() => import("./annual-statements").then((m) => m.AnnualStatementsRoute)),
  "Audit Log": lazyPage(() => import("./auditLog").then((m) => m.AuditLogRoute)),
  Backup: lazyPage(() => import("./backup").then((m) => m.BackupRoute)),
  Funds: lazyPage(() => import("./funds").then((m) => m.FundsRoute)),
  Accounts: lazyPage(() => import("./accounts").then((m) => m.AccountsRoute)),
  Donors: lazyPage(() => import("./donors").then((m) => m.DonorsRoute)),
  Donations: lazyPage(() => import("./donations").then((m) => m.DonationsRoute)),
  "Weekly Batches": lazyPage(() => import("./batches").then((m) => m.WeeklyBatchesRoute)),
  Expenses: lazyPage(() => import("./expenses").then((m) => m.ExpensesRoute)),
  "Internal Transfers": lazyPage(() => import("./transfers").then((m) => m.InternalTransfersRoute)),
  Transactions: lazyPage(() => import("./transactions").then((m) => m.TransactionsRoute)),
  Reports: lazyPage(() => import("./reports").then((m) => m.ReportsRoute)),
  Dashboard: lazyPage(() => import("./dashboard").then((m) => m.DashboardRoute)),
  Help: lazyPage(() => import("./help").then((m) => m.HelpRoute)),
  Settings: lazyPage(() => import("./settings").then((m) => m.SettingsRoute)),
  "Monthly Close": lazyPage(() => import("./monthlyClose").then((m) => m.MonthlyCloseRoute)),
  "Annual Close": lazyPage(() => import("./annualClose").then((m) => m.AnnualCloseRoute)),
};

/** Fetches every page's code now (for tests that draw pages without waiting). */
export function loadAllPages(): Promise<unknown> {
  return Promise.all(Object.values(pageRegistry).map((page) => page.load()));
}

/**
 * Shows a section once its page's code is here, so that the topbar's title
 * and the page change in one drawing. Of quick clicks, the last one wins.
 */
let latestSection = "";
export function showSection(section: string, show: (section: string) => void): void {
  latestSection = section;
  const entry = Object.prototype.hasOwnProperty.call(pageRegistry, section)
    ? pageRegistry[section as keyof typeof pageRegistry]
    : undefined;
  if (!entry || entry.isLoaded()) {
    show(section);
    return;
  }
  const shown = () => {
    if (latestSection === section) show(section);
  };
  // A page that cannot be fetched is shown anyway; drawing it meets the same failure.
  entry.load().then(shown, shown);
}
