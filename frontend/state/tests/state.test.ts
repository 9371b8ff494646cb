import { describe, expect, it } from "vitest";
import { initialAppState, signOutPatch, slices, type AppState } from "../index";
// The pages' own slices (Backup's) are registered with their sections.
import "../../pages/registry";
import { addedStateFields } from "../../testing/addedSections";

// The root's fields as the frame's description lists them, grouped as there.
const fieldsByGroup: Record<string, string[]> = {
  screen: ["appScreen", "activeSection", "selectedMonth", "selectedYear", "statementFilters"],
  entry: [
    "legalLanguage",
    "legalAccepted",
    "legalError",
    "setupData",
    "setupError",
    "loginData",
    "loginError",
    "recoveryForm",
    "recoveryError",
    "recoveryMessage",
    "recoveryKeyNotice",
  ],
  session: [
    "churchProfile",
    "user",
    "sessionToken",
    "donors",
    "donations",
    "expenses",
    "internalTransfers",
    "conferenceRemittances",
    "conferenceRemittanceBatches",
    "funds",
    "accounts",
    "weeklyBatches",
    "departments",
    "monthlyCloseStatuses",
    "storageLocations",
    "storageLocationsError",
    "users",
  ],
  reports: [
    "monthlySummary",
    "monthlySummaryError",
    "annualSummary",
    "annualSummaryError",
    "conferenceReport",
    "conferenceReportError",
    "statements",
    "statementsError",
    "auditLogs",
    "auditLogsError",
    "journalIntegrity",
    "journalIntegrityError",
  ],
  forms: [
    "newDonor",
    "newDonation",
    "editingDonationId",
    "newExpense",
    "editingExpenseId",
    "newTransfer",
    "editingTransferId",
    "newWeeklyBatch",
    "newFund",
    "editingFundId",
    "newAccount",
    "editingAccountId",
    "newConferenceRemittance",
    "backupPassword",
  ],
  settings: ["profileForm", "newUser", "editingUserId", "editingUser", "passwordForm"],
  dialogs: [
    "donationVoidTarget",
    "donationVoidReason",
    "expenseVoidTarget",
    "expenseVoidReason",
    "weeklyCloseDialog",
    "weeklyReopenDialog",
    "monthlyCloseDialog",
    "monthlyReopenDialog",
    "annualCloseDialog",
    "annualReopenDialog",
    "remittanceVoidDialog",
  ],
  messages: [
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
  ],
};

// What a sign-out keeps: the church (its profile, so the sign-in screen keeps its name
// and language; the legal and setup fields; the storage locations, fetched again at
// sign-in) and the chosen periods and statement filters. Everything else one user
// typed, was told or loaded goes back to its initial value, and the sign-in screen shows.
const keptBySignOut = [
  "churchProfile",
  "legalLanguage",
  "legalAccepted",
  "legalError",
  "setupData",
  "storageLocations",
  "selectedMonth",
  "selectedYear",
  "statementFilters",
];

// The program's fields are listed above exactly; a page added since brings
// its own slice's fields, kept or cleared at sign-out as its slice says.
const added = addedStateFields();

describe("application state", () => {
  it("holds exactly the listed fields, each in one slice", () => {
    const listed = [...Object.values(fieldsByGroup).flat(), ...added.fields];
    expect(Object.keys(initialAppState()).sort()).toEqual([...listed].sort());
    const owners = slices.flatMap((slice) => Object.keys(slice.initial));
    expect(owners).toHaveLength(new Set(owners).size);
  });

  it("starts on the loading screen, the terms in Spanish, everything else empty", () => {
    const state = initialAppState();
    expect(state.appScreen).toBe("loading");
    expect(state.activeSection).toBe("Dashboard");
    expect(state.legalLanguage).toBe("Spanish");
    expect(state.legalAccepted).toBe(false);
    expect(state.churchProfile).toBeNull();
    expect(state.setupData.defaultLanguage).toBe("English");
    expect(state.setupData.dateFormat).toBe("Auto");
    expect(state.statementFilters).toEqual({ year: state.selectedYear, language: "English", donorId: "" });
    for (const key of fieldsByGroup.messages) expect(state[key as keyof AppState]).toBe("");
    for (const key of fieldsByGroup.dialogs.filter((k) => !k.endsWith("Reason"))) {
      expect(state[key as keyof AppState]).toBeNull();
    }
  });

  it("signs out by clearing everything but the church and the chosen periods", () => {
    // A state where every field differs from its initial value.
    const used = Object.fromEntries(
      Object.keys(initialAppState()).map((key) => [key, { marker: key }]),
    ) as unknown as AppState;
    const initial = initialAppState();
    const after = { ...used, ...signOutPatch() };
    for (const key of Object.keys(used) as (keyof AppState)[]) {
      if (key === "appScreen") expect(after[key]).toBe("login");
      else if (keptBySignOut.includes(key) || added.keptBySignOut.includes(key)) expect(after[key], key).toEqual({ marker: key });
      else expect(after[key], key).toEqual(initial[key]);
    }
  });
});
