// Answers worked out from the session's record lists, kept from one drawing
// (and one opening of a page) to the next until an input changes. The lists
// are replaced, never changed in place, so an unchanged list is the same
// object and identity is enough to know the answer still holds.
//
// An answer is held in a weak map under its first input (a list of the
// session): when the session lets that list go (a change answers fresh lists,
// a sign-out clears them), the answer goes with it, so a kept table never
// holds a replaced list alive. One answer is kept per list: asking with other
// inputs (another month) works it out again and keeps that one instead.
import type { PeriodBalanceRow } from "./tables";
import { accountPeriodTable, fundPeriodTable, type AccountPeriodQuery, type FundPeriodQuery } from "./tables";
import { monthlySmartReview, type MonthlyReviewQuery, type SmartReviewItem } from "./review";

export function keptAnswer<Inputs extends readonly [object, ...unknown[]], Answer>(
  compute: (...inputs: Inputs) => Answer,
): (...inputs: Inputs) => Answer {
  const kept = new WeakMap<object, { inputs: Inputs; answer: Answer }>();
  return (...inputs: Inputs) => {
    const entry = kept.get(inputs[0]);
    if (entry && entry.inputs.length === inputs.length && entry.inputs.every((input, i) => Object.is(input, inputs[i]))) {
      return entry.answer;
    }
    const answer = compute(...inputs);
    kept.set(inputs[0], { inputs, answer });
    return answer;
  };
}

const keptFundTable = keptAnswer(
  (
    donations: FundPeriodQuery["donations"],
    expenses: FundPeriodQuery["expenses"],
    internalTransfers: FundPeriodQuery["internalTransfers"],
    conferenceRemittances: FundPeriodQuery["conferenceRemittances"],
    funds: FundPeriodQuery["funds"],
    year: number,
    month: number,
    unassigned: string,
  ) => fundPeriodTable({ donations, expenses, internalTransfers, conferenceRemittances, funds, year, month, unassigned }),
);

const keptAccountTable = keptAnswer(
  (
    donations: AccountPeriodQuery["donations"],
    expenses: AccountPeriodQuery["expenses"],
    internalTransfers: AccountPeriodQuery["internalTransfers"],
    conferenceRemittances: AccountPeriodQuery["conferenceRemittances"],
    accounts: AccountPeriodQuery["accounts"],
    year: number,
    month: number,
    unassigned: string,
  ) =>
    accountPeriodTable({ donations, expenses, internalTransfers, conferenceRemittances, accounts, year, month, unassigned }),
);

const keptReview = keptAnswer(
  (
    donations: MonthlyReviewQuery["donations"],
    expenses: MonthlyReviewQuery["expenses"],
    internalTransfers: MonthlyReviewQuery["internalTransfers"],
    conferenceRemittances: MonthlyReviewQuery["conferenceRemittances"],
    funds: MonthlyReviewQuery["funds"],
    accounts: MonthlyReviewQuery["accounts"],
    weeklyBatches: MonthlyReviewQuery["weeklyBatches"],
    year: number,
    month: number,
    labels: MonthlyReviewQuery["labels"],
  ) =>
    monthlySmartReview({
      donations,
      expenses,
      internalTransfers,
      conferenceRemittances,
      funds,
      accounts,
      weeklyBatches,
      year,
      month,
      labels,
    }),
);

/** `fundPeriodTable`, worked out again only when one of its inputs changes. */
export function keptFundPeriodTable(q: FundPeriodQuery): PeriodBalanceRow[] {
  return keptFundTable(q.donations, q.expenses, q.internalTransfers, q.conferenceRemittances, q.funds, q.year, q.month, q.unassigned);
}

/** `accountPeriodTable`, worked out again only when one of its inputs changes. */
export function keptAccountPeriodTable(q: AccountPeriodQuery): PeriodBalanceRow[] {
  return keptAccountTable(
    q.donations,
    q.expenses,
    q.internalTransfers,
    q.conferenceRemittances,
    q.accounts,
    q.year,
    q.month,
    q.unassigned,
  );
}

/** `monthlySmartReview`, worked out again only when one of its inputs changes. */
export function keptMonthlySmartReview(q: MonthlyReviewQuery): SmartReviewItem[] {
  return keptReview(
    q.donations,
    q.expenses,
    q.internalTransfers,
    q.conferenceRemittances,
    q.funds,
    q.accounts,
    q.weeklyBatches,
    q.year,
    q.month,
    q.labels,
  );
}
