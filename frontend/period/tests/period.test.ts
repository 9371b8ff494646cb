import { describe, expect, it } from "vitest";
import { monthlyCloseLabels } from "../../pages/monthlyClose/labels";
import { criticalReviewItems, monthlySmartReview } from "../review";
import { accountPeriodTable, fundPeriodTable, monthWindow, recordKey, type PeriodBalanceRow } from "../tables";
import { accountBalanceThrough } from "../../ground/balances";
import { account, batch, donation, expense, fund, ledger, noMovements, remittance, transfer } from "./fixture";

// name, beginning, income, expense, ending
type Row = [string, number, number, number, number];
const flat = (rows: PeriodBalanceRow[]): Row[] =>
  rows.map((r) => [r.name, r.beginningBalanceCents, r.incomeCents, r.expenseCents, r.endingBalanceCents]);

const march = { year: 2026, month: 3, unassigned: "Unassigned" };
const labels = monthlyCloseLabels.English;

describe("recordKey", () => {
  it.each([
    [7, "General", "id:7"],
    [0, "", "id:0"],
    [null, "  General Fund ", "name:general fund"],
    [undefined, "ÑANDÚ", "name:ñandú"],
    [null, null, "name:"],
  ])("(%s, %j) is %s", (id, name, key) => {
    expect(recordKey(id as number | null | undefined, name as string | null)).toBe(key);
  });
});

describe("monthWindow", () => {
  it.each([
    [2026, 3, "2026-03-01", "2026-04-01", "2026-03-31"],
    [2026, 12, "2026-12-01", "2027-01-01", "2026-12-31"],
    [2024, 2, "2024-02-01", "2024-03-01", "2024-02-29"],
    [2100, 2, "2100-02-01", "2100-03-01", "2100-02-28"],
    [2026, 4, "2026-04-01", "2026-05-01", "2026-04-30"],
  ])("%i-%i runs from %s to before %s, ending %s", (year, month, start, nextStart, end) => {
    expect(monthWindow(year, month)).toEqual({ start, nextStart, end });
  });
});

describe("fundPeriodTable", () => {
  it("gives March of the hand-worked ledger", () => {
    // General: before 10000 - 4000 - 2000 (transfer to Youth); in 20000 in, 8000 + 1500 out.
    // The id-less " General " donation is a row of its own, after the fund's row of the same name.
    // Old Building is archived: its only donation (April) still gives it a row of zeros.
    expect(flat(fundPeriodTable({ ...ledger, ...march }))).toEqual([
      ["Building", 0, 0, 2500, -2500],
      ["General", 4000, 20000, 9500, 14500],
      ["General", 0, 700, 0, 700],
      ["Missions", 0, 16500, 12000, 4500],
      ["Old Building", 0, 0, 0, 0],
      ["Unassigned", 0, 500, 0, 500],
      ["Youth", 2000, 0, 0, 2000],
    ]);
  });

  it("names the blank fund's row in the language asked", () => {
    const names = fundPeriodTable({ ...ledger, ...march, unassigned: "Sin asignar" }).map((row) => row.name);
    expect(names).toContain("Sin asignar");
    expect(names).not.toContain("Unassigned");
  });

  it("puts December's window through December 31 only", () => {
    const funds = [fund(1, "General")];
    const donations = [
      donation("2026-11-30", [1, "General"], [10, "Checking"], 100),
      donation("2026-12-01", [1, "General"], [10, "Checking"], 200),
      donation("2026-12-31", [1, "General"], [10, "Checking"], 400),
      donation("2027-01-01", [1, "General"], [10, "Checking"], 800),
    ];
    const rows = fundPeriodTable({ ...noMovements, funds, donations, year: 2026, month: 12, unassigned: "Unassigned" });
    expect(flat(rows)).toEqual([["General", 100, 600, 0, 700]]);
  });

  it("gives rows of zeros for both funds of a later transfer, and none for a blank or archived record", () => {
    const funds = [fund(1, "Alpha"), fund(2, " ", "Active"), fund(3, "Retired", "inactivo"), fund(4, "Shut", "cerrado")];
    const internalTransfers = [transfer("2026-05-02", [5, "Beta"], [6, "Gamma"], [null, ""], [null, ""], 900)];
    const rows = fundPeriodTable({ ...noMovements, funds, internalTransfers, ...march });
    expect(flat(rows)).toEqual([
      ["Alpha", 0, 0, 0, 0],
      ["Beta", 0, 0, 0, 0],
      ["Gamma", 0, 0, 0, 0],
    ]);
  });

  it("lets id-less references differing only in case and blanks share one row", () => {
    const donations = [
      donation("2026-03-02", [null, "Flowers"], [null, ""], 100),
      donation("2026-03-03", [null, "  flowers"], [null, ""], 50),
    ];
    expect(flat(fundPeriodTable({ ...noMovements, donations, ...march }))).toEqual([["Flowers", 0, 150, 0, 150]]);
  });
});

describe("accountPeriodTable", () => {
  it("gives March of the hand-worked ledger, each account from its opening balance", () => {
    // Checking: opening 100000, before 10000 - 4000 - 2000 = 104000; in 20000 + 15000 + 500 and the transfer to
    // itself (1500 both ways), out 2500 + 12000. The id-less " Checking" donation has no record: a row from zero.
    // Savings: opening 5000 + 2000 = 7000, out 8000: -1000, the -$10.00 the review finds. Old Box is archived
    // and never named: no row.
    expect(flat(accountPeriodTable({ ...ledger, ...march }))).toEqual([
      ["Checking", 104000, 37000, 16000, 125000],
      ["Checking", 0, 700, 0, 700],
      ["Savings", 7000, 0, 8000, -1000],
    ]);
  });

  it("shows an opening balance without movements as the beginning and ending balance, archived accounts too", () => {
    const accounts = [account(1, "Cash Box", 12345), account(2, "Old Safe", 900, "Inactive"), account(3, "Empty", 0)];
    // Old Safe is not seeded, but a later transfer names it: its row holds its opening balance, untouched.
    const internalTransfers = [transfer("2026-04-02", [5, "General"], [5, "General"], [2, "Old Safe"], [1, "Cash Box"], 100)];
    expect(flat(accountPeriodTable({ ...noMovements, accounts, internalTransfers, ...march }))).toEqual([
      ["Cash Box", 12345, 0, 0, 12345],
      ["Empty", 0, 0, 0, 0],
      ["Old Safe", 900, 0, 0, 900],
    ]);
  });

  describe("a month worked by hand: October 2026", () => {
    const General: [number, string] = [1, "General"];
    const Missions: [number, string] = [2, "Missions"];
    const Operating: [number, string] = [10, "Operating Checking"];
    const Savings: [number, string] = [11, "Savings"];
    const month = {
      ...noMovements,
      funds: [fund(1, "General"), fund(2, "Missions", "Active", "conference")],
      accounts: [account(10, "Operating Checking", 425000), account(11, "Savings", 100000)],
      donations: [
        donation("2026-09-14", General, Operating, 30000),
        donation("2026-10-04", General, Operating, 120000),
        donation("2026-10-11", Missions, Operating, 25000),
        donation("2026-10-12", General, Operating, 77700, "Voided"),
        donation("2026-11-02", General, Operating, 9900),
      ],
      expenses: [expense("2026-09-20", General, Operating, 7550), expense("2026-10-15", General, Operating, 31025)],
      internalTransfers: [transfer("2026-10-18", General, General, Operating, Savings, 50000)],
      conferenceRemittances: [remittance("2026-10-25", Missions, Operating, 20000)],
      year: 2026,
      month: 10,
      unassigned: "Unassigned",
    };

    it("gives each account its balance on September 30 and October 31", () => {
      // Operating Checking: opening 4,250.00 + September's gift 300.00 - expense 75.50 = 4,474.50;
      //   in: gifts 1,200.00 + 250.00 (the voided 777.00 left out) = 1,450.00;
      //   out: expense 310.25 + transfer to Savings 500.00 + remittance 200.00 = 1,010.25;
      //   end: 4,474.50 + 1,450.00 - 1,010.25 = 4,914.25. November's 99.00 is after the month.
      // Savings: opening 1,000.00; in: the transfer 500.00; end 1,500.00.
      expect(flat(accountPeriodTable(month))).toEqual([
        ["Operating Checking", 447450, 145000, 101025, 491425],
        ["Savings", 100000, 50000, 0, 150000],
      ]);
      // Funds are as before: General 300.00 - 75.50 = 224.50, in 1,200.00 + 500.00, out 310.25 + 500.00;
      // Missions in 250.00, out 200.00.
      expect(flat(fundPeriodTable(month))).toEqual([
        ["General", 22450, 170000, 81025, 111425],
        ["Missions", 0, 25000, 20000, 5000],
      ]);
    });

    it("agrees with the balance the forms show on the day before the month and on its last day", () => {
      const through = (throughDate: string, name: string) =>
        accountBalanceThrough({ ...month, throughDate, account: name, accounts: month.accounts });
      for (const row of accountPeriodTable(month)) {
        expect([row.name, row.beginningBalanceCents]).toEqual([row.name, through("2026-09-30", row.name)]);
        expect([row.name, row.endingBalanceCents]).toEqual([row.name, through("2026-10-31", row.name)]);
      }
    });
  });
});

describe("monthlySmartReview", () => {
  it("finds every critical item and the pending remittance, in order", () => {
    // Funds through March 31: Building -2500. Accounts (opening balance counted): Savings 5000 + 2000 - 8000.
    // Batches: the week from Feb 28 ends in March; "Deposit only" is dated by its deposit; "Closed" and the
    // batch without dates are not flagged. Pending: Missions donations 15000 - remittances 12000 (the voided one left out).
    const items = monthlySmartReview({ ...ledger, year: 2026, month: 3, labels });
    expect(items).toEqual([
      { label: "Funds with negative balance", detail: "Building: -$25.00" },
      { label: "Accounts with negative balance", detail: "Savings: -$10.00" },
      { label: "Open weekly batches in this month", detail: "Week of 02/28 · Deposit only" },
      { label: "Pending remittance to Conference", detail: "$30.00" },
    ]);
    expect(criticalReviewItems(items, labels).map((item) => item.label)).toEqual([
      labels.negativeFunds,
      labels.negativeAccounts,
      labels.openWeeklyBatches,
    ]);
  });

  it("holds only the no-activity item for an empty month, in Spanish too", () => {
    const spanish = monthlyCloseLabels.Spanish;
    const items = monthlySmartReview({ ...noMovements, year: 2026, month: 7, labels: spanish });
    expect(items).toEqual([{ label: "Este mes no tiene actividad registrada", detail: "2026-07" }]);
    expect(criticalReviewItems(items, spanish)).toEqual([]);
    expect(flat(fundPeriodTable({ ...noMovements, ...march }))).toEqual([]);
  });

  it("counts activity without a status test, and batches by their own rules", () => {
    const weeklyBatches = [
      batch("Late Feb", "2026-02-22", "2026-02-28", "2026-03-02", "open"),
      batch("Shut", "2026-03-01", "2026-03-07", "", "CERRADO"),
      batch("Dates from deposit", "", "2026-03-30", "", "open"),
    ];
    const donations = [donation("2026-03-09", [1, "General"], [10, "Checking"], 100, "Voided")];
    const items = monthlySmartReview({ ...noMovements, weeklyBatches, donations, year: 2026, month: 3, labels });
    // Only the last batch lies in March (its start falls back to the deposit date, empty, its end is set).
    expect(items).toEqual([{ label: labels.openWeeklyBatches, detail: "Dates from deposit" }]);
  });

  it("never reports a negative pending amount; an archived conference fund does not count but its remittances do", () => {
    const funds = [fund(2, "Missions", "Active", "conference"), fund(6, "Old Mission", "Inactive", "conference")];
    const base = { ...noMovements, funds, year: 2026, month: 3, labels };
    const donations = [
      donation("2026-03-04", [2, "Missions"], [10, "Checking"], 1000),
      donation("2026-03-05", [6, "Old Mission"], [10, "Checking"], 5000),
      donation("2026-03-06", [null, "missions "], [10, "Checking"], 200),
    ];
    const pending = (remitted: number) =>
      monthlySmartReview({
        ...base,
        donations,
        conferenceRemittances: [remittance("2026-03-20", [6, "Old Mission"], [10, "Checking"], remitted)],
      }).filter((item) => item.label === labels.pendingConferenceRemittance);
    // 1000 to Missions by id; the id-less "missions " is keyed by name and is not the fund; Old Mission is archived.
    expect(pending(400)).toEqual([{ label: labels.pendingConferenceRemittance, detail: "$6.00" }]);
    expect(pending(1000)).toEqual([]);
    expect(pending(3000)).toEqual([]);
  });

  it("checks balances only of active records, at the month's last day", () => {
    const funds = [fund(1, "General"), fund(2, "Gone", "Inactive")];
    const accounts = [account(10, "Checking", 0)];
    const donations = [donation("2026-04-01", [1, "General"], [10, "Checking"], 5000)];
    const expenses = [
      { ...donation("2026-03-31", [1, "General"], [10, "Checking"], 700), payee: "", category: "", notes: "" },
      { ...donation("2026-03-10", [2, "Gone"], [10, "Checking"], 100), payee: "", category: "", notes: "" },
    ];
    const items = monthlySmartReview({ ...noMovements, funds, accounts, donations, expenses, year: 2026, month: 3, labels });
    expect(items.slice(0, 2)).toEqual([
      { label: labels.negativeFunds, detail: "General: -$7.00" },
      { label: labels.negativeAccounts, detail: "Checking: -$8.00" },
    ]);
  });
});
