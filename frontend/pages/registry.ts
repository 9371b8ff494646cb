// The page registry: one line per page, in the sidebar's order. Each line
// registers the page's section descriptor (from its folder) with its page,
// whose code is fetched the first time the section is opened. The sidebar,
// the page switch, the topbar's title, the state's page slices and the
// taking in of the sign-in answer all follow from these lines (pages/sections.ts).
//
// How a page is added (a "Pledges" page as the example): its folder, its
// line below, and its end-to-end page model. No file of the frame or of
// state/ changes.
//
// 1. Its folder, `pages/pledges/`:
//    - `section.ts`: its descriptor (pages/types.ts, `SectionDescriptor`):
//        export const pledgesSection: SectionDescriptor = {
//          name: "Pledges",
//          labels: { English: "Pledges", Spanish: "Promesas" },
//          audience: "editors",          // the role table, ground/navigation.ts
//          snapshotKeys: ["pledges"],    // sign-in lists it keeps, if any
//          slice: pledgesSlice,          // its own state, if any
//        };
//      Its own state is a slice (state/slice.ts): `defineSlice<PledgesState>(
//      initial values, the fields a sign-out clears, its message lines)`,
//      and its fields' types join the application state by declaration
//      merging in the same file:
//        declare module "../../state" {
//          interface SectionStates extends PledgesState {}
//        }
//      A snapshot key names a state field of the same name that the sign-in
//      fills (a list other pages use too, such as `donations`, is a field of
//      the shared slices in state/; one only this page uses is in its slice).
//      The descriptor is in the start-up script: keep it to data, and import
//      nothing of the page's code from it.
//    - `PledgesPage.tsx`: the view. It takes the props its description
//      gives and draws them with the kit (`kit/`: Field, SelectField,
//      MoneyInput, DateInput, TextAreaField, ErrorLine, SuccessLine,
//      ModalDialog, DataTable). No command calls and no state beyond small
//      local UI state.
//    - `handlers.ts`: the page's handlers, as functions of the store. Each
//      control's action goes through `run` (state/run.ts) with an `action`
//      name of its own (a row's button adds the row's id, e.g.
//      `archive-pledge:${id}`), so a double click sends one call. Read the
//      state with `store.get()` when the handler needs it, not from the
//      drawn props; take the language when the handler starts.
//    - `labels.ts`: its texts, one `labelTable(english, spanish)` per table
//      (ground/labelTable.ts). The compiler refuses a key missing in one
//      language, and a test checks every `labels.ts` for the same keys.
//    - `commands.ts`: the commands it sends, added to the typed command map
//      by declaration merging (see commands.ts), with their input records.
//    - `index.tsx`: the registered component, `(props: PageProps) => ...`,
//      which feeds the view from `app` (state, language, dateFormat,
//      canEdit, frame operations) and wires the handlers to `app.store`.
//    - `tests/`: unit tests of the view and handlers (vitest). Feed them
//      answers recorded from the real core (see testing/replay.ts), not a
//      hand-made imitation of it.
// 2. One line below, where the section goes in the sidebar, with the import
//    of its descriptor:
//      registerSection(pledgesSection, () => import("./pledges").then((m) => m.PledgesRoute));
//    Each page is its own script file, fetched when its section is first
//    opened (see lazyPage.ts); what two pages share becomes a file of its
//    own, fetched with the first of them. Import a page only through this
//    registry: a static import of it from the frame would load it at start.
// 3. End to end: a page model in `tests/e2e/models/` (its selectors and the
//    user's actions on it, in the user's words) and a test file
//    `tests/e2e/<page>.test.mjs` whose tests each start the window on their
//    own prepared data folder (`tests/e2e/prepared.mjs`), in English and
//    Spanish, at 1280 x 820 and 1100 x 720, with screenshots you look at.
import { accountsSection } from "./accounts/section";
import { annualStatementsSection } from "./annual-statements/section";
import { annualCloseSection } from "./annualClose/section";
import { auditLogSection } from "./auditLog/section";
import { backupSection } from "./backup/section";
import { weeklyBatchesSection } from "./batches/section";
import { dashboardSection } from "./dashboard/section";
import { donationsSection } from "./donations/section";
import { donorsSection } from "./donors/section";
import { expensesSection } from "./expenses/section";
import { fundsSection } from "./funds/section";
import { helpSection } from "./help/section";
import { monthlyCloseSection } from "./monthlyClose/section";
import { reportsSection } from "./reports/section";
import { registerSection } from "./sections";
import { settingsSection } from "./settings/section";
import { transactionsSection } from "./transactions/section";
import { internalTransfersSection } from "./transfers/section";

registerSection(dashboardSection, () => import("./dashboard").then((m) => m.DashboardRoute));
registerSection(donationsSection, () => import("./donations").then((m) => m.DonationsRoute));
registerSection(weeklyBatchesSection, () => import("./batches").then((m) => m.WeeklyBatchesRoute));
registerSection(monthlyCloseSection, () => import("./monthlyClose").then((m) => m.MonthlyCloseRoute));
registerSection(annualCloseSection, () => import("./annualClose").then((m) => m.AnnualCloseRoute));
registerSection(transactionsSection, () => import("./transactions").then((m) => m.TransactionsRoute));
registerSection(internalTransfersSection, () => import("./transfers").then((m) => m.InternalTransfersRoute));
registerSection(expensesSection, () => import("./expenses").then((m) => m.ExpensesRoute));
registerSection(donorsSection, () => import("./donors").then((m) => m.DonorsRoute));
registerSection(fundsSection, () => import("./funds").then((m) => m.FundsRoute));
registerSection(accountsSection, () => import("./accounts").then((m) => m.AccountsRoute));
registerSection(reportsSection, () => import("./reports").then((m) => m.ReportsRoute));
registerSection(auditLogSection, () => import("./auditLog").then((m) => m.AuditLogRoute));
registerSection(annualStatementsSection, () => import("./annual-statements").then((m) => m.AnnualStatementsRoute));
registerSection(backupSection, () => import("./backup").then((m) => m.BackupRoute));
registerSection(helpSection, () => import("./help").then((m) => m.HelpRoute));
registerSection(settingsSection, () => import("./settings").then((m) => m.SettingsRoute));

export {
  loadAllPages,
  navigationSections,
  pageRegistry,
  registerSection,
  sectionDrawnFor,
  sectionLabel,
  sectionLabels,
  sectionNamed,
  sectionsForRole,
  showSection,
  snapshotKeys,
} from "./sections";
