import { describe, expect, it } from "vitest";
import { monthlyCloseLabels } from "../../pages/monthlyClose/labels";
import { keptAccountPeriodTable, keptAnswer, keptFundPeriodTable, keptMonthlySmartReview } from "../kept";
import { monthlySmartReview } from "../review";
import { accountPeriodTable, fundPeriodTable } from "../tables";
import { donation, ledger } from "./fixture";

const march = { year: 2026, month: 3, unassigned: "Unassigned" };
const labels = monthlyCloseLabels.English;

describe("kept period answers", () => {
  it("answers the kept table while the inputs are the same objects, and works it out again on any change", () => {
    const first = keptFundPeriodTable({ ...ledger, ...march });
    expect(first).toEqual(fundPeriodTable({ ...ledger, ...march }));
    // Another opening of the page: a new query object over the same lists.
    expect(keptFundPeriodTable({ ...ledger, ...march })).toBe(first);

    // A saved donation answers a fresh list; the month and the label count too.
    const saved = { ...ledger, donations: [...ledger.donations, donation("2026-03-20", [1, "General"], [10, "Checking"], 700)] };
    const changes = [
      { ...saved, ...march },
      { ...ledger, ...march, month: 4 },
      { ...ledger, ...march, unassigned: "Sin asignar" },
      { ...ledger, ...march, funds: ledger.funds.slice(1) },
    ];
    for (const query of changes) {
      const answer = keptFundPeriodTable(query);
      expect(answer).not.toBe(first);
      expect(answer).toEqual(fundPeriodTable(query));
    }
    expect(keptFundPeriodTable({ ...saved, ...march }).find((row) => row.name === "General")?.incomeCents).toBe(20700);
  });

  it("keeps the account table and the review apart from the fund table", () => {
    const accounts = keptAccountPeriodTable({ ...ledger, ...march });
    expect(accounts).toEqual(accountPeriodTable({ ...ledger, ...march }));
    expect(keptAccountPeriodTable({ ...ledger, ...march })).toBe(accounts);
    const review = keptMonthlySmartReview({ ...ledger, year: 2026, month: 3, labels });
    expect(review).toEqual(monthlySmartReview({ ...ledger, year: 2026, month: 3, labels }));
    expect(keptMonthlySmartReview({ ...ledger, year: 2026, month: 3, labels })).toBe(review);
    expect(keptMonthlySmartReview({ ...ledger, year: 2026, month: 3, labels: monthlyCloseLabels.Spanish })).not.toBe(review);
  });

  it("works out once per list even when asked alternately for two lists", () => {
    let computed = 0;
    const count = keptAnswer((list: readonly number[], offset: number) => {
      computed += 1;
      return list.length + offset;
    });
    const a = [1, 2];
    const b = [3];
    expect([count(a, 0), count(b, 0), count(a, 0), count(b, 0)]).toEqual([2, 1, 2, 1]);
    expect(computed).toBe(2);
    expect(count(a, 5)).toBe(7);
    expect(computed).toBe(3);
  });
});
