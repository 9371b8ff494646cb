import { describe, expect, it } from "vitest";
import { emptyDonationForm } from "../../../ground/constants";
import type { Account, ConferenceRemittance, Donation, Expense, Fund, InternalTransfer, WeeklyBatch } from "../../../ground/types";
import {
  batchOptions,
  donationAction,
  donationHints,
  donationInput,
  donationProblem,
  hintClass,
  hintText,
} from "../derive";

const fund = (id: number, name: string, status = "Active"): Fund => ({
  id,
  name,
  description: "",
  isDefault: false,
  fundScope: "local",
  status,
});
const account = (id: number, name: string, openingBalanceCents: number): Account => ({
  id,
  name,
  accountType: "Checking",
  openingBalanceCents,
  status: "Active",
  description: "",
});
const donation = (id: number, date: string, fundId: number, accountId: number, amountCents: number, weeklyBatchId: number | null = null): Donation => ({
  id,
  date,
  donorId: 1,
  weeklyBatchId,
  donor: "Ana",
  fund: fundId === 1 ? "Tithes" : "Missions",
  fundId,
  account: accountId === 1 ? "Checking" : "Cash",
  accountId,
  amountCents,
  reference: "",
});
const batch = (id: number, title: string, status: string): WeeklyBatch => ({
  id,
  title,
  weekStartDate: "2026-03-01",
  weekEndDate: "2026-03-07",
  depositDate: "",
  status,
  notes: "",
  totalCents: 0,
  countedTotalCents: null,
  differenceCents: null,
  closedAt: "",
  closeNotes: "",
});

// A small ledger, computed by hand:
//   Tithes through 2026-03-10: +100.00 (d1, 03-01) +50.00 (d2, 03-08) -30.00 expense (03-05)
//     +20.00 transfer in (03-06) = 140.00; d3 on 03-15 is after the date.
//   Checking through 2026-03-10: opening 1,000.00 +100.00 +50.00 -30.00 -20.00 transfer out = 1,100.00.
//   Missions through 2026-03-10: -20.00 transfer out (03-06) -5.00 remittance (03-09) = -25.00.
const lists = {
  funds: [fund(1, "Tithes"), fund(2, "Missions")],
  accounts: [account(1, "Checking", 100000), account(2, "Cash", 0)],
  donations: [donation(3, "2026-03-15", 1, 1, 7000), donation(2, "2026-03-08", 1, 1, 5000), donation(1, "2026-03-01", 1, 1, 10000)],
  expenses: [
    { id: 1, date: "2026-03-05", payee: "P", fund: "Tithes", fundId: 1, account: "Checking", accountId: 1, amountCents: 3000, category: "", reference: "", notes: "" },
  ] as Expense[],
  internalTransfers: [
    {
      id: 1, date: "2026-03-06", fromFund: "Missions", fromFundId: 2, toFund: "Tithes", toFundId: 1,
      fromAccount: "Checking", fromAccountId: 1, toAccount: "Cash", toAccountId: 2, amountCents: 2000, reference: "", notes: "",
    },
  ] as InternalTransfer[],
  conferenceRemittances: [
    { id: 1, date: "2026-03-09", fund: "Missions", fundId: 2, account: "Cash", accountId: 2, amountCents: 500, recipient: "", reference: "", notes: "", status: "posted" },
    { id: 2, date: "2026-03-09", fund: "Missions", fundId: 2, account: "Cash", accountId: 2, amountCents: 900, recipient: "", reference: "", notes: "", status: "voided" },
  ] as ConferenceRemittance[],
};

const form = (changes: Partial<ReturnType<typeof emptyDonationForm>>) => ({ ...emptyDonationForm(), ...changes });

describe("the balance hints", () => {
  it("count the hand-computed ledger through the typed date, read in the church's format", () => {
    const hints = donationHints(form({ date: "03/10/2026", fund: "Tithes", account: "Checking", amount: "$1,250.50" }), null, lists, "Auto", "English");
    expect(hints.fund).toEqual({ current: 14000, after: 14000 + 125050 });
    expect(hints.account).toEqual({ current: 110000, after: 110000 + 125050 });
    // The same date typed day first in Spanish.
    expect(donationHints(form({ date: "10/03/2026", fund: " tithes " }), null, lists, "Auto", "Spanish").fund?.current).toBe(14000);
  });

  it("leave out the donation being corrected, and add nothing for an amount that does not read", () => {
    const hints = donationHints(form({ date: "2026-03-10", fund: "Tithes", account: "Checking", amount: "abc" }), 2, lists, "Auto", "English");
    expect(hints.fund).toEqual({ current: 9000, after: 9000 });
    expect(hints.account).toEqual({ current: 105000, after: 105000 });
  });

  it("are null without a choice, and use the typed text as the date when it does not read", () => {
    expect(donationHints(form({ date: "2026-03-10" }), null, lists, "Auto", "English")).toEqual({ fund: null, account: null });
    // "2026-13-01" compares after every March date as text, so all of Tithes counts.
    expect(donationHints(form({ date: "2026-13-01", fund: "Tithes" }), null, lists, "Auto", "English").fund?.current).toBe(21000);
  });

  it("read as the page shows them, and a balance below zero is flagged whatever the donation adds", () => {
    const missions = donationHints(form({ date: "2026-03-10", fund: "Missions", amount: "100" }), null, lists, "Auto", "English").fund!;
    expect(missions).toEqual({ current: -2500, after: 7500 });
    expect(hintText(missions, "Current fund balance", "After this donation")).toBe(
      "Current fund balance: -$25.00 · After this donation: $75.00",
    );
    expect(hintClass(missions)).toBe("danger-note");
    expect(hintClass({ current: 0, after: 0 })).toBe("muted-note");
  });
});

describe("the batch choices", () => {
  const batches = [batch(3, "Week 3", "open"), batch(2, "Week 2", "Closed"), batch(1, "Week 1", "open")];
  const donations = [donation(10, "2026-03-02", 1, 1, 100, 2), donation(11, "2026-03-02", 1, 1, 100, 1), donation(12, "2026-03-02", 1, 1, 100)];
  const ids = (options: ReturnType<typeof batchOptions>) => options.map((o) => [o.batch.id, o.closed]);

  it.each([
    ["a new donation: the open batches in list order", null, [[3, false], [1, false]]],
    ["a correction in a closed batch: that batch first, closed", 10, [[2, true], [3, false], [1, false]]],
    ["a correction in an open batch: no change", 11, [[3, false], [1, false]]],
    ["a correction in no batch: no change", 12, [[3, false], [1, false]]],
  ])("%s", (_case, editing, expected) => {
    expect(ids(batchOptions(batches, donations, editing))).toEqual(expected);
  });

  it("a correction whose batch is no longer held adds nothing", () => {
    expect(ids(batchOptions([batch(3, "Week 3", "open")], donations, 10))).toEqual([[3, false]]);
  });
});

describe("the action cell", () => {
  const batches = [batch(1, "Open", "open"), batch(2, "Closed", "CLOSED")];
  const closedMonths = (date: string) => date.startsWith("2026-02-");
  it.each([
    ["a Viewer, whatever the month and batch", false, "2026-02-10", 2, "readOnly"],
    ["a closed month before a closed batch", true, "2026-02-10", 2, "closedMonth"],
    ["a closed batch in an open month", true, "2026-03-10", 2, "closedBatch"],
    ["an open batch", true, "2026-03-10", 1, "editOrVoid"],
    ["no batch", true, "2026-03-10", null, "editOrVoid"],
    ["a batch no longer held", true, "2026-03-10", 9, "editOrVoid"],
  ] as const)("%s", (_case, canEdit, date, weeklyBatchId, expected) => {
    expect(donationAction({ date, weeklyBatchId }, canEdit, closedMonths, batches)).toBe(expected);
  });
});

describe("the save's checks", () => {
  const complete = form({ date: "2026-03-10", donorId: "4", amount: "12.50", fund: "Tithes", account: "Checking" });
  it.each([
    ["an unreadable date", { date: "31/02/2026" }, "Enter a valid date using MM/DD/YYYY."],
    ["month 13", { date: "2026-13-01" }, "Enter a valid date using MM/DD/YYYY."],
    ["no donor", { donorId: "" }, "Select a donor before saving a donation."],
    ["zero", { amount: "0" }, "Enter a valid amount greater than zero."],
    ["a negative amount", { amount: "-5" }, "Enter a valid amount greater than zero."],
    ["letters", { amount: "abc" }, "Enter a valid amount greater than zero."],
    ["an empty amount", { amount: "" }, "Enter a valid amount greater than zero."],
    ["less than a cent", { amount: "0.004" }, "Enter a valid amount greater than zero."],
    ["no fund", { fund: "" }, "Select a fund before saving a donation."],
    ["no account", { account: "" }, "Select an account before saving a donation."],
    ["a complete form", {}, ""],
  ])("%s", (_case, changes, expected) => {
    expect(donationProblem({ ...complete, ...changes }, "Auto", "English")).toBe(expected);
  });

  it("says the date message in Spanish with the Spanish format", () => {
    expect(donationProblem({ ...complete, date: "02/31/2026" }, "Auto", "Spanish")).toBe(
      "Escribe una fecha válida con el formato DD/MM/YYYY.",
    );
  });

  // A decimal comma or an amount past a billion dollars is refused in either language,
  // not read as a hundred times the gift or sent for the core to overflow on.
  it.each([
    ["120,50", "English"],
    ["120,50", "Spanish"],
    ["2.500,00", "Spanish"],
    ["1000000000.01", "English"],
    ["50000000000000000", "Spanish"],
  ])("refuses the amount %j in %s", (amount, language) => {
    expect(donationProblem({ ...complete, amount }, "YYYY-MM-DD", language)).toBe("Enter a valid amount greater than zero.");
  });

  it.each([
    ["$1,250.50", 125050],
    ["2.999", 300],
    ["1 250", 125000],
    ["0.005", 1],
  ])("sends %s as %i cents", (amount, cents) => {
    expect(donationInput({ ...complete, amount }, null, "Auto", "English").amountCents).toBe(cents);
  });

  it("sends the object in its key order, the date as ISO, ids as numbers and the batch as null when none", () => {
    const input = donationInput({ ...complete, date: "10/03/2026", reference: " chk 12 " }, 7, "Auto", "Spanish");
    expect(Object.keys(input)).toEqual(["id", "date", "donorId", "weeklyBatchId", "amount", "fund", "account", "reference", "amountCents"]);
    expect(input).toEqual({
      id: 7,
      date: "2026-03-10",
      donorId: 4,
      weeklyBatchId: null,
      amount: "12.50",
      fund: "Tithes",
      account: "Checking",
      reference: " chk 12 ",
      amountCents: 1250,
    });
    expect(donationInput({ ...complete, weeklyBatchId: "3" }, null, "Auto", "English").weeklyBatchId).toBe(3);
  });
});
