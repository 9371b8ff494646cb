// A small ledger around March 2026, worked out by hand in the tests that use it.
import type {
  Account,
  ConferenceRemittance,
  Donation,
  Expense,
  Fund,
  InternalTransfer,
  WeeklyBatch,
} from "../../ground/types";

const fund = (id: number, name: string, status = "Active", fundScope = "local"): Fund => ({
  id,
  name,
  description: "",
  isDefault: false,
  fundScope,
  status,
});

const account = (id: number, name: string, openingBalanceCents: number, status = "Active"): Account => ({
  id,
  name,
  accountType: "Checking",
  openingBalanceCents,
  status,
  description: "",
});

type Ref = [number | null, string];

const donation = (date: string, [fundId, fundName]: Ref, [accountId, accountName]: Ref, amountCents: number, status?: string): Donation => ({
  id: null,
  date,
  donorId: null,
  weeklyBatchId: null,
  donor: "",
  fund: fundName,
  fundId,
  account: accountName,
  accountId,
  amountCents,
  reference: "",
  ...(status === undefined ? {} : { status }),
});

const expense = (date: string, [fundId, fundName]: Ref, [accountId, accountName]: Ref, amountCents: number, status = "posted"): Expense => ({
  id: null,
  date,
  payee: "",
  fund: fundName,
  fundId,
  account: accountName,
  accountId,
  amountCents,
  category: "",
  reference: "",
  notes: "",
  status,
});

const transfer = (date: string, from: Ref, to: Ref, fromAccount: Ref, toAccount: Ref, amountCents: number): InternalTransfer => ({
  id: null,
  date,
  fromFundId: from[0],
  fromFund: from[1],
  toFundId: to[0],
  toFund: to[1],
  fromAccountId: fromAccount[0],
  fromAccount: fromAccount[1],
  toAccountId: toAccount[0],
  toAccount: toAccount[1],
  amountCents,
  reference: "",
  notes: "",
});

const remittance = (date: string, [fundId, fundName]: Ref, [accountId, accountName]: Ref, amountCents: number, status = "posted"): ConferenceRemittance => ({
  id: null,
  date,
  fund: fundName,
  fundId,
  account: accountName,
  accountId,
  amountCents,
  recipient: "Conference",
  reference: "",
  notes: "",
  status,
});

export const batch = (title: string, weekStartDate: string, weekEndDate: string, depositDate: string, status: string): WeeklyBatch => ({
  id: null,
  title,
  weekStartDate,
  weekEndDate,
  depositDate,
  status,
  notes: "",
  totalCents: 0,
  countedTotalCents: null,
  differenceCents: null,
  closedAt: "",
  closeNotes: "",
});

const General: Ref = [1, "General"];
const Missions: Ref = [2, "Missions"];
const OldBuilding: Ref = [3, "Old Building"];
const Youth: Ref = [4, "Youth"];
const Building: Ref = [5, "Building"];
const Checking: Ref = [10, "Checking"];
const Savings: Ref = [11, "Savings"];

export const ledger = {
  funds: [
    fund(1, "General"),
    fund(2, "Missions", "Active", "conference"),
    fund(3, "Old Building", "Inactive"),
    fund(4, "Youth"),
    fund(5, "Building", "active"),
  ],
  accounts: [account(10, "Checking", 100000), account(11, "Savings", 5000), account(12, "Old Box", 300, "Inactive")],
  donations: [
    donation("2026-02-15", General, Checking, 10000),
    donation("2026-03-01", General, Checking, 20000),
    donation("2026-03-31", Missions, Checking, 15000, "posted"),
    donation("2026-03-10", General, Checking, 99999, "Voided"),
    donation("2026-04-01", OldBuilding, Savings, 3000),
    donation("2026-03-05", [null, "  "], Checking, 500),
    // Older than ids: known by name only, so a row of its own beside the fund of that name.
    donation("2026-03-06", [null, " General "], [null, " Checking"], 700),
  ],
  expenses: [
    expense("2026-02-20", General, Checking, 4000),
    expense("2026-03-15", General, Savings, 8000),
    expense("2026-03-16", Missions, Checking, 1000, "anulado"),
    expense("2026-03-12", Building, Checking, 2500),
  ],
  internalTransfers: [
    transfer("2026-02-25", General, Youth, Checking, Savings, 2000),
    transfer("2026-03-20", General, Missions, Checking, Checking, 1500),
    transfer("2026-04-02", Missions, Youth, Checking, Savings, 100),
  ],
  conferenceRemittances: [
    remittance("2026-03-25", Missions, Checking, 12000),
    remittance("2026-03-26", Missions, Checking, 500, "Voided"),
  ],
  weeklyBatches: [
    batch("Week of 02/28", "2026-02-28", "2026-03-03", "", "open"),
    batch("Week of 03/08", "2026-03-08", "2026-03-14", "", "Closed"),
    batch("No dates", "", "", "", "open"),
    batch("Deposit only", "", "", "2026-03-20", "Open"),
    batch("April", "2026-04-05", "2026-04-11", "", "open"),
  ],
};

export const noMovements = {
  funds: [] as Fund[],
  accounts: [] as Account[],
  donations: [] as Donation[],
  expenses: [] as Expense[],
  internalTransfers: [] as InternalTransfer[],
  conferenceRemittances: [] as ConferenceRemittance[],
  weeklyBatches: [] as WeeklyBatch[],
};

export { fund, account, donation, expense, transfer, remittance };
