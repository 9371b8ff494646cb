// The month review: the findings a treasurer should see before closing a
// month. Negative active funds or accounts at the month's last day and open
// weekly batches of the month are critical (the page keeps its close button
// disabled while one stands); pending conference remittance and a month
// without activity are warnings. The core checks the close again by itself.
import { accountBalancesThrough, fundBalancesThrough, isVoidedStatus } from "../ground/balances";
import { formatMoney } from "../ground/money";
import type {
  Account,
  ConferenceRemittance,
  Donation,
  Expense,
  Fund,
  InternalTransfer,
  WeeklyBatch,
} from "../ground/types";
import { monthWindow, recordKey } from "./tables";

export interface SmartReviewItem {
  label: string;
  detail: string;
}

export interface ReviewLabels {
  negativeFunds: string;
  negativeAccounts: string;
  openWeeklyBatches: string;
  pendingConferenceRemittance: string;
  noMonthlyActivity: string;
}

export interface MonthlyReviewQuery {
  year: number;
  month: number;
  funds: readonly Fund[];
  accounts: readonly Account[];
  weeklyBatches: readonly WeeklyBatch[];
  donations: readonly Donation[];
  expenses: readonly Expense[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly ConferenceRemittance[];
  labels: ReviewLabels;
}

const isActive = (status: string | null | undefined) => (status ?? "").toLowerCase() === "active";

export function monthlySmartReview(query: MonthlyReviewQuery): SmartReviewItem[] {
  const { labels } = query;
  const window = monthWindow(query.year, query.month);
  const inMonth = (date: string | null | undefined) => {
    const text = date ?? "";
    return text >= window.start && text < window.nextStart;
  };
  const movements = {
    donations: query.donations,
    expenses: query.expenses,
    internalTransfers: query.internalTransfers,
    conferenceRemittances: query.conferenceRemittances,
    throughDate: window.end,
  };
  const items: SmartReviewItem[] = [];
  const balanceItem = (label: string, found: { name: string; cents: number }[]) => {
    const negative = found.filter((entry) => entry.cents < 0);
    if (negative.length > 0) {
      items.push({ label, detail: negative.map((entry) => `${entry.name}: ${formatMoney(entry.cents)}`).join(" · ") });
    }
  };

  const activeFunds = query.funds.filter((fund) => isActive(fund.status));
  const fundBalances = fundBalancesThrough(
    movements,
    activeFunds.map((fund) => fund.name),
    query.funds,
  );
  balanceItem(
    labels.negativeFunds,
    activeFunds.map((fund, i) => ({ name: fund.name, cents: fundBalances[i] ?? 0 })),
  );
  const activeAccounts = query.accounts.filter((account) => isActive(account.status));
  const accountBalances = accountBalancesThrough(
    movements,
    activeAccounts.map((account) => account.name),
    query.accounts,
  );
  balanceItem(
    labels.negativeAccounts,
    activeAccounts.map((account, i) => ({ name: account.name, cents: accountBalances[i] ?? 0 })),
  );

  // A batch is dated by its week, else by its deposit date; one that starts
  // or ends in the month counts, so a week running into the month is flagged.
  const openBatches = query.weeklyBatches.filter((batch) => {
    const status = (batch.status ?? "").toLowerCase();
    if (status === "closed" || status === "cerrado") return false;
    const start = batch.weekStartDate || batch.depositDate || "";
    const end = batch.weekEndDate || batch.depositDate || start;
    return inMonth(start) || inMonth(end);
  });
  if (openBatches.length > 0) {
    items.push({ label: labels.openWeeklyBatches, detail: openBatches.map((batch) => batch.title).join(" · ") });
  }

  const conferenceKeys = new Set(
    query.funds
      .filter((fund) => isActive(fund.status) && fund.fundScope === "conference")
      .map((fund) => recordKey(fund.id, fund.name)),
  );
  let pending = 0;
  for (const donation of query.donations) {
    if (inMonth(donation.date) && !isVoidedStatus(donation) && conferenceKeys.has(recordKey(donation.fundId, donation.fund))) {
      pending += donation.amountCents;
    }
  }
  for (const remittance of query.conferenceRemittances) {
    if (inMonth(remittance.date) && !isVoidedStatus(remittance)) pending -= remittance.amountCents;
  }
  if (pending > 0) items.push({ label: labels.pendingConferenceRemittance, detail: formatMoney(pending) });

  const lists: readonly (readonly { date: string }[])[] = [
    query.donations,
    query.expenses,
    query.internalTransfers,
    query.conferenceRemittances,
  ];
  if (!lists.some((list) => list.some((record) => inMonth(record.date)))) {
    items.push({ label: labels.noMonthlyActivity, detail: window.start.slice(0, 7) });
  }
  return items;
}

/** The items that keep a month from being closed. */
export function criticalReviewItems(items: readonly SmartReviewItem[], labels: ReviewLabels): SmartReviewItem[] {
  const critical = new Set([labels.negativeFunds, labels.negativeAccounts, labels.openWeeklyBatches]);
  return items.filter((item) => critical.has(item.label));
}
