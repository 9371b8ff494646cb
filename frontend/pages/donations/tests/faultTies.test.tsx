// A form's error line is tied to the field it speaks of (marked invalid and
// described by the line), on the entry forms of the ledger pages and the
// remittance form; a core text ties to no field.
import { cleanup, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyDonationForm, emptyExpenseForm, emptyRemittanceForm, emptyTransferForm, emptyWeeklyBatchForm } from "../../../ground/constants";
import { WeeklyBatchesPage } from "../../batches/WeeklyBatchesPage";
import { ExpensesPage } from "../../expenses/ExpensesPage";
import { remittanceFault } from "../../remittances/handlers";
import { InternalTransfersPage } from "../../transfers/InternalTransfersPage";
import { DonationsPage } from "../DonationsPage";

afterEach(cleanup);

const none = vi.fn();
const lists = { funds: [], accounts: [], expenses: [], internalTransfers: [], conferenceRemittances: [] };

const donations = (error: string, changes = {}) => (
  <DonationsPage language="English" dateFormat="Auto" donationError={error} donors={[]} donations={[]}
    newDonation={{ ...emptyDonationForm(), ...changes }} editingDonationId={null} onDonationChange={none} onStartEdit={none}
    onVoid={none} onCancelEdit={none} isDateInClosedMonth={() => false} onOpenMonthlyClose={none} weeklyBatches={[]}
    onSubmit={none} canEdit {...lists} />
);
const expenses = (error: string, changes = {}) => (
  <ExpensesPage language="Spanish" dateFormat="Auto" expenseError={error} expenses={[]} newExpense={{ ...emptyExpenseForm(), ...changes }}
    editingExpenseId={null} onExpenseChange={none} onStartEdit={none} onVoid={none} onCancelEdit={none}
    isDateInClosedMonth={() => false} onOpenMonthlyClose={none} funds={[]} accounts={[]} fundHint={null} accountHint={null}
    onSubmit={none} canEdit />
);
const transfers = (error: string, changes = {}) => (
  <InternalTransfersPage language="English" dateFormat="Auto" transferError={error} transfers={[]}
    newTransfer={{ ...emptyTransferForm(), ...changes }} editingTransferId={null} onTransferChange={none} onStartEdit={none}
    onCancelEdit={none} isDateInClosedMonth={() => false} onOpenMonthlyClose={none} funds={[]} accounts={[]} fundHint={null}
    accountHint={null} onSubmit={none} canEdit />
);
const batches = (error: string, changes = {}) => (
  <WeeklyBatchesPage language="Spanish" dateFormat="Auto" weeklyBatchError={error} weeklyBatches={[]}
    newWeeklyBatch={{ ...emptyWeeklyBatchForm(), ...changes }} onWeeklyBatchChange={none} onSubmit={none} onCloseBatch={none}
    onReopenBatch={none} canEdit />
);

// The names of the controls marked invalid, each with the id of the line that describes it.
function faults(page: ReactElement): [string, string][] {
  const { container } = render(page);
  return [...container.querySelectorAll("[aria-invalid='true']")].map((control) => {
    const described = control.getAttribute("aria-describedby") ?? "";
    expect(container.querySelector(`#${described}`)?.getAttribute("role")).toBe("alert");
    return [control.getAttribute("name") ?? control.getAttribute("aria-label") ?? "", described];
  });
}

describe("a form's error ties to its field", () => {
  it.each([
    ["Donations: the date", donations("Enter a valid date using MM/DD/YYYY."), [["donation-date", "donation-error"]]],
    ["Donations: the donor", donations("Select a donor before saving a donation."), [["donation-donorId", "donation-error"]]],
    ["Donations: the amount", donations("Enter a valid amount greater than zero."), [["donation-amount", "donation-error"]]],
    ["Donations: a core text", donations("Session expired. Please sign in again."), []],
    ["Expenses: the payee", expenses("Payee is required."), [["expensePayee", "expense-error"]]],
    ["Expenses: the date, in Spanish", expenses("Escribe una fecha válida con el formato DD/MM/YYYY."), [["expenseDate", "expense-error"]]],
    ["Expenses: the account once a fund is chosen", expenses("Select a fund and account.", { fund: "Tithes" }), [["expenseAccount", "expense-error"]]],
    ["Transfers: the first empty choice", transfers("Select the source and destination fund/account.", { fromFund: "Tithes" }), [["transferToFund", "transfer-error"]]],
    ["Transfers: the amount", transfers("Enter a valid amount greater than zero."), [["transferAmount", "transfer-error"]]],
    [
      "Weekly Batches: the date that does not read",
      batches("Escribe una fecha válida con el formato DD/MM/YYYY.", { weekStartDate: "2026-03-08", weekEndDate: "31/02/2026" }),
      [["weekEndDate", "weekly-batch-error"]],
    ],
  ] as const)("%s", (_case, page, expected) => {
    expect(faults(page)).toEqual(expected);
  });

  it.each([
    ["Enter a valid date using MM/DD/YYYY.", {}, "date"],
    ["Select the account used for this remittance.", {}, "account"],
    ["Add at least one fund line for this remittance.", {}, "lineFund-0"],
    // The first kept line at fault: the empty first line is dropped.
    ["Each line must have a valid amount greater than zero.", { lines: [{ fund: "", amount: "", notes: "" }, { fund: "Missions", amount: "120,50", notes: "" }] }, "lineAmount-1"],
    ["Each line must have a selected fund.", { lines: [{ fund: "", amount: "5", notes: "" }] }, "lineFund-0"],
    ["Conference fund was not found.", {}, null],
  ])("the remittance form ties %j to %s", (error, changes, field) => {
    expect(remittanceFault({ ...emptyRemittanceForm(), ...changes }, error, "Auto", "English")).toBe(field);
  });
});
