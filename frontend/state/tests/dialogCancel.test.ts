// A cancelled dialog takes its own error line with it: the text it raised must
// not stay on the page under it (and, after a change of language, in the old one).
import { describe, expect, it } from "vitest";
import { shutMonthDialogs, openMonthReopen } from "../../pages/monthlyClose/handlers";
import { openYearClose, shutYearDialogs } from "../../pages/annualClose/handlers";
import { handleRemittanceVoidCancel } from "../../pages/remittances/handlers";
import { createAppStore, type AppState, type AppStore } from "../index";

describe("cancelling a dialog", () => {
  it.each<[string, (store: AppStore) => void, Partial<AppState>, (store: AppStore) => void, keyof AppState]>([
    ["the month reopen", openMonthReopen, { monthlySummaryError: "A reason is required to reopen this month." }, shutMonthDialogs, "monthlySummaryError"],
    ["the year close", openYearClose, { annualSummaryError: "Year is already closed." }, shutYearDialogs, "annualSummaryError"],
    [
      "the remittance void",
      (store) => store.patch({ remittanceVoidDialog: { batch: { id: 1 } as never, reason: "" } }),
      { conferenceRemittanceError: "Void reason is required." },
      handleRemittanceVoidCancel,
      "conferenceRemittanceError",
    ],
  ])("%s empties the error it raised", (_case, openDialog, raised, cancel, field) => {
    const store = createAppStore();
    openDialog(store);
    store.patch(raised);
    cancel(store);
    expect(store.get()[field]).toBe("");
  });

});
