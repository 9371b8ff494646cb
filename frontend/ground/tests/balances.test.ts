import { describe, expect, it } from "vitest";
import {
  accountBalanceThrough,
  accountBalancesThrough,
  fundBalanceThrough,
  fundBalancesThrough,
  isVoidedStatus,
} from "../balances";
import { sameName, sameRecordRef } from "../names";
import type { Account, ConferenceRemittance, Donation, Expense, Fund, InternalTransfer } from "../types";

const fund = (id: number | null, name: string, status = "Active"): Fund => ({
  id,
  name,
  description: "",
  isDefault: false,
  fundScope: "local",
  status,
});

const account = (id: number | null, name: string, openingBalanceCents: number): Account => ({
  id,
  name,
  accountType: "Checking",
  openingBalanceCents,
  status: "Active",
  description: "",
});

let nextId = 1;
const refs = (fundName: string, fundId: number | null, accountName: string, accountId: number | null) => ({
  fund: fundName,
  fundId,
  account: accountName,
  accountId,
});

const donation = (date: string, cents: number, r: ReturnType<typeof refs>, status?: string): Donation => ({
  id: nextId++,
  date,
  donorId: null,
  weeklyBatchId: null,
  donor: "",
  ...r,
  amountCents: cents,
  reference: "",
  ...(status === undefined ? {} : { status }),
});

const expense = (date: string, cents: number, r: ReturnType<typeof refs>, status?: string): Expense => ({
  id: nextId++,
  date,
  payee: "",
  ...r,
  amountCents: cents,
  category: "",
  reference: "",
  notes: "",
  ...(status === undefined ? {} : { status }),
});

const remittance = (date: string, cents: number, r: ReturnType<typeof refs>, status: string): ConferenceRemittance => ({
  id: nextId++,
  date,
  ...r,
  amountCents: cents,
  recipient: "",
  reference: "",
  notes: "",
  status,
});

const transfer = (
  date: string,
  cents: number,
  from: [string, number | null, string, number | null],
  to: [string, number | null, string, number | null],
): InternalTransfer => ({
  id: nextId++,
  date,
  fromFund: from[0],
  fromFundId: from[1],
  fromAccount: from[2],
  fromAccountId: from[3],
  toFund: to[0],
  toFundId: to[1],
  toAccount: to[2],
  toAccountId: to[3],
  amountCents: cents,
  reference: "",
  notes: "",
});

const funds = [fund(1, "General"), fund(2, "Missions"), fund(3, "Building", "Inactive")];
const accounts = [account(10, "Checking", 50_000), account(11, "Cash", 0)];
const general = refs("General", 1, "Checking", 10);
const missions = refs("Missions", 2, "Cash", 11);
// A row older than ids: its names decide.
const legacyGeneral = refs("general ", null, " CHECKING", null);

const lists = {
  donations: [
    donation("2024-01-10", 10_000, general),
    donation("2024-01-20", 2_000, legacyGeneral),
    donation("2024-02-01", 7_000, general),
    donation("2024-01-15", 99_999, general, "voided"),
    donation("2024-01-15", 3_000, missions),
  ],
  expenses: [
    expense("2024-01-12", 1_500, general),
    expense("2024-01-13", 88_888, general, "Anulado"),
    expense("2024-01-31", 500, missions),
  ],
  internalTransfers: [
    transfer("2024-01-25", 1_000, ["General", 1, "Checking", 10], ["Missions", 2, "Cash", 11]),
    transfer("2024-01-26", 400, ["General", 1, "Checking", 10], ["General", 1, "Checking", 10]),
    // Voided-looking transfers still count: transfers carry no status test.
    { ...transfer("2024-01-27", 300, ["Missions", 2, "Cash", 11], ["General", 1, "Cash", 11]), status: "voided" } as InternalTransfer,
    transfer("2024-03-01", 5_000, ["General", 1, "Checking", 10], ["Missions", 2, "Cash", 11]),
  ],
  conferenceRemittances: [
    remittance("2024-01-28", 700, general, "posted"),
    remittance("2024-01-29", 66_666, general, "VOIDED"),
  ],
};

describe("fundBalanceThrough", () => {
  it.each([
    // 10000 + 2000 - 1500 - 1000 + 400 - 400 + 300 - 700
    ["General", "2024-01-31", 9_100],
    ["  gEnErAl  ", "2024-01-31", 9_100],
    ["General", "2024-01-10", 10_000],
    ["General", "2024-01-09", 0],
    ["General", "2024-02-01", 16_100],
    ["General", "2099-12-31", 11_100],
    // 3000 - 500 + 1000 - 300
    ["Missions", "2024-01-31", 3_200],
    ["Building", "2024-12-31", 0],
    ["Nobody's fund", "2024-12-31", 0],
  ])("%j through %s is %s", (name, throughDate, expected) => {
    expect(fundBalanceThrough({ fund: name, funds, throughDate, ...lists })).toBe(expected);
  });

  it("gives nothing, not zero, for a blank name", () => {
    expect(fundBalanceThrough({ fund: "   ", funds, throughDate: "2024-12-31", ...lists })).toBeNull();
    expect(accountBalanceThrough({ account: "", accounts, throughDate: "2024-12-31", ...lists })).toBeNull();
  });

  it("matches by id before name, so a renamed fund keeps its movements", () => {
    const renamed = [fund(1, "Operating"), fund(2, "Missions")];
    // The id-carrying rows follow the id; the legacy row still says "general" and no longer matches.
    expect(fundBalanceThrough({ fund: "Operating", funds: renamed, throughDate: "2024-01-31", ...lists })).toBe(7_100);
    // A fund that is not in the list is matched by name only.
    expect(fundBalanceThrough({ fund: "general", funds: renamed, throughDate: "2024-01-31", ...lists })).toBe(9_100);
  });
});

describe("accountBalanceThrough", () => {
  it.each([
    // 50000 + 10000 + 2000 - 1500 - 1000 + 400 - 400 - 700
    ["Checking", "2024-01-31", 58_800],
    ["checking", "2024-01-31", 58_800],
    ["Checking", "2023-12-31", 50_000],
    // 0 + 3000 - 500 + 1000 + 300 - 300
    ["Cash", "2024-01-31", 3_500],
    ["Unknown", "2024-01-31", 0],
  ])("%j through %s is %s", (name, throughDate, expected) => {
    expect(accountBalanceThrough({ account: name, accounts, throughDate, ...lists })).toBe(expected);
  });
});

describe("fundBalancesThrough and accountBalancesThrough", () => {
  it("give several balances in one walk of the lists, each as it is asked alone", () => {
    const through = { throughDate: "2024-01-31", ...lists };
    expect(fundBalancesThrough(through, ["General", "Missions", "  ", "Building", "  gEnErAl  "], funds)).toEqual([
      9_100,
      3_200,
      null,
      0,
      9_100,
    ]);
    // One fund found by id and one asked by a name no fund has: the rows that carry the id count for both.
    const renamed = [fund(1, "Operating"), fund(2, "Missions")];
    expect(fundBalancesThrough(through, ["Operating", "general", "Missions"], renamed)).toEqual([7_100, 9_100, 3_200]);
    expect(accountBalancesThrough(through, ["Checking", "Cash", "checking", "Unknown", ""], accounts)).toEqual([
      58_800,
      3_500,
      58_800,
      0,
      null,
    ]);
  });
});

describe("a balance asked again", () => {
  it("is worked out afresh whenever any list, the date, the name or the records differ", () => {
    const through = { throughDate: "2024-01-31", ...lists };
    expect(fundBalanceThrough({ ...through, fund: "General", funds })).toBe(9_100);
    // The same lists: the same answer, for each name and date asked.
    expect(fundBalanceThrough({ ...through, fund: "Missions", funds })).toBe(3_200);
    expect(fundBalanceThrough({ ...through, throughDate: "2024-01-10", fund: "General", funds })).toBe(10_000);
    expect(accountBalanceThrough({ ...through, account: "General", accounts })).toBe(0);
    // A replaced list other than the donations: the kept answers no longer hold.
    const expenses = [...lists.expenses, expense("2024-01-30", 100, general)];
    expect(fundBalanceThrough({ ...through, expenses, fund: "General", funds })).toBe(9_000);
    expect(fundBalanceThrough({ ...through, fund: "General", funds })).toBe(9_100);
    // Replaced donations, and replaced funds (the id now found for another name).
    const donations = [...lists.donations, donation("2024-01-30", 250, general)];
    expect(fundBalanceThrough({ ...through, donations, fund: "General", funds })).toBe(9_350);
    expect(fundBalanceThrough({ ...through, fund: "Operating", funds: [fund(1, "Operating")] })).toBe(7_100);
    // The same name, its fund now under another id: only the rows older than ids still match it.
    expect(fundBalanceThrough({ ...through, fund: "General", funds: [fund(5, "General")] })).toBe(2_000);
  });
});

describe("isVoidedStatus", () => {
  it.each([
    [{ status: "voided" }, true],
    [{ status: "Voided" }, true],
    [{ status: "ANULADO" }, true],
    [{ status: "posted" }, false],
    [{ status: " voided" }, false],
    [{}, false],
    [{ status: null }, false],
  ])("%j is %s", (record, expected) => {
    expect(isVoidedStatus(record as { status?: string })).toBe(expected);
  });
});

describe("names and references", () => {
  it.each([
    ["General", " general ", true],
    ["ÁREA", "área", true],
    ["General", "Generals", false],
    ["", "   ", true],
  ])("sameName(%j, %j) is %s", (a, b, expected) => {
    expect(sameName(a, b)).toBe(expected);
  });

  it.each([
    [1, "A", 1, "B", true],
    [1, "A", 2, "A", false],
    [null, "A", 2, " a ", true],
    [1, "A", null, "a", true],
    [null, "A", null, "B", false],
  ])("sameRecordRef(%s, %j, %s, %j) is %s", (idA, nameA, idB, nameB, expected) => {
    expect(sameRecordRef(idA, nameA, idB, nameB)).toBe(expected);
  });
});
