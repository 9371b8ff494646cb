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
// 3. One line below: `Funds: FundsRoute,`.
// 4. End to end: a page model in `tests/e2e/models/` (its selectors and the
//    user's actions on it, in the user's words) and a test file
//    `tests/e2e/<page>.test.mjs` whose tests each start the window on their
//    own prepared data folder (`tests/e2e/prepared.mjs`), in English and
//    Spanish, at 1280 x 820 and 1100 x 720, with screenshots you look at.
import type { Section } from "../frame/constants";
import { AnnualStatementsRoute } from "./annual-statements";
import { BackupRoute } from "./backup";
import { ExpensesRoute } from "./expenses";
import { TransactionsRoute } from "./transactions";
import { InternalTransfersRoute } from "./transfers";
import { ReportsRoute } from "./reports";
import { AuditLogRoute } from "./auditLog";
import { DashboardRoute } from "./dashboard";
import { HelpRoute } from "./help";
import { SettingsRoute } from "./settings";
import type { PageComponent } from "./types";
import { AccountsRoute } from "./accounts";
import { WeeklyBatchesRoute } from "./batches";
import { DonationsRoute } from "./donations";
import { DonorsRoute } from "./donors";
import { FundsRoute } from "./funds";
import { MonthlyCloseRoute } from "./monthlyClose";
import { AnnualCloseRoute } from "./annualClose";

export const pageRegistry: Partial<Record<Section, PageComponent>> = {
  "Annual Statements": AnnualStatementsRoute,
  "Audit Log": AuditLogRoute,
  Backup: BackupRoute,
  Funds: FundsRoute,
  Accounts: AccountsRoute,
  Donors: DonorsRoute,
  Donations: DonationsRoute,
  "Weekly Batches": WeeklyBatchesRoute,
  Expenses: ExpensesRoute,
  "Internal Transfers": InternalTransfersRoute,
  Transactions: TransactionsRoute,
  Reports: ReportsRoute,
  Dashboard: DashboardRoute,
  Help: HelpRoute,
  Settings: SettingsRoute,
  "Monthly Close": MonthlyCloseRoute,
  "Annual Close": AnnualCloseRoute,
};
