// The ledger of every movement held in memory: one row per donation, expense
// and conference remittance, two per internal transfer (its source side and
// its destination side), and the six totals above it.
import { isVoidedStatus } from "../../ground/balances";
import type { ConferenceRemittance, Donation, Expense, InternalTransfer } from "../../ground/types";
import { keptAnswer } from "../../period/kept";
import type { transactionsLabels } from "./labels";

type Labels = (typeof transactionsLabels)["English"];

export interface LedgerRow {
  key: string;
  date: string;
  type: string;
  description: string;
  fund: string;
  account: string;
  reference: string;
  incomeCents: number;
  expenseCents: number;
  netCents: number;
}

export interface LedgerTotals {
  totalIncome: number;
  totalOutflows: number;
  netCashActivity: number;
  operationalExpenses: number;
  conferenceRemittances: number;
  internalTransfers: number;
}

export interface LedgerLists {
  donations: readonly Donation[];
  expenses: readonly Expense[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly ConferenceRemittance[];
}

function postedSum(records: readonly { amountCents: number; status?: string }[]): number {
  let total = 0;
  for (const record of records) if (!isVoidedStatus(record)) total += record.amountCents;
  return total;
}

export function ledgerTotals(lists: LedgerLists): LedgerTotals {
  const totalIncome = postedSum(lists.donations);
  const operationalExpenses = postedSum(lists.expenses);
  const conferenceRemittances = postedSum(lists.conferenceRemittances);
  const totalOutflows = operationalExpenses + conferenceRemittances;
  let internalTransfers = 0;
  for (const transfer of lists.internalTransfers) internalTransfers += transfer.amountCents;
  return {
    totalIncome,
    totalOutflows,
    netCashActivity: totalIncome - totalOutflows,
    operationalExpenses,
    conferenceRemittances,
    internalTransfers,
  };
}

// Keys compare as text by code units, as the web view's default sort does:
// "donation-10" before "donation-9", remittances before donations.
const byKey = (a: LedgerRow, b: LedgerRow) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0);
const newestFirst = (a: LedgerRow, b: LedgerRow) => (a.date === b.date ? 0 : a.date < b.date ? 1 : -1);

function isNewestFirst(rows: readonly LedgerRow[]): boolean {
  for (let i = 1; i < rows.length; i++) if (rows[i - 1].date < rows[i].date) return false;
  return true;
}

/**
 * Merges runs that each run newest date first into one list by date, newest
 * first, with one date's rows by key. The lists arrive from the core newest
 * first, so this is one pass plus a sort of each date's few rows, instead of
 * a sort of the whole ledger (some 290,000 rows at a large church). A run
 * that is not in order (a list patched by hand) is put in order first, so the
 * answer is the same either way.
 */
export function mergeByDate(runs: readonly LedgerRow[][]): LedgerRow[] {
  const ordered = runs.map((run) => (isNewestFirst(run) ? run : [...run].sort(newestFirst)));
  const at = ordered.map(() => 0);
  const merged: LedgerRow[] = [];
  const day: LedgerRow[] = [];
  for (;;) {
    let date: string | undefined;
    for (let r = 0; r < ordered.length; r++) {
      const head = ordered[r][at[r]];
      if (head && (date === undefined || head.date > date)) date = head.date;
    }
    if (date === undefined) return merged;
    day.length = 0;
    for (let r = 0; r < ordered.length; r++) {
      const run = ordered[r];
      while (at[r] < run.length && run[at[r]].date === date) day.push(run[at[r]++]);
    }
    if (day.length > 1) day.sort(byKey);
    for (const row of day) merged.push(row);
  }
}

/** The rows, newest date first; one date's rows by key. */
export function ledgerRows(lists: LedgerLists, labels: Labels): LedgerRow[] {
  const reference = (text: string) => (text === "" ? labels.noReference : text);
  const donations: LedgerRow[] = [];
  for (const d of lists.donations) {
    if (isVoidedStatus(d)) continue;
    donations.push({
      key: `donation-${d.id}`,
      date: d.date,
      type: labels.donation,
      description: d.donor,
      fund: d.fund,
      account: d.account,
      reference: reference(d.reference),
      incomeCents: d.amountCents,
      expenseCents: 0,
      netCents: d.amountCents,
    });
  }
  const expenses: LedgerRow[] = [];
  for (const e of lists.expenses) {
    if (isVoidedStatus(e)) continue;
    expenses.push({
      key: `expense-${e.id}`,
      date: e.date,
      type: labels.expenseLabel,
      description: e.payee,
      fund: e.fund,
      account: e.account,
      reference: reference(e.reference),
      incomeCents: 0,
      expenseCents: e.amountCents,
      netCents: -e.amountCents,
    });
  }
  const remittances: LedgerRow[] = [];
  for (const r of lists.conferenceRemittances) {
    if (isVoidedStatus(r)) continue;
    remittances.push({
      key: `conference-remittance-${r.id}`,
      date: r.date,
      type: labels.conferenceRemittance,
      description: `${r.fund} → ${r.recipient}`,
      fund: r.fund,
      account: r.account,
      reference: reference(r.reference),
      incomeCents: 0,
      expenseCents: r.amountCents,
      netCents: -r.amountCents,
    });
  }
  // Both sides of a transfer share its date, so the pairs keep the list's order.
  const transfers: LedgerRow[] = [];
  for (const t of lists.internalTransfers) {
    const description = `${t.fromFund} → ${t.toFund}`;
    const ref = reference(t.reference);
    transfers.push({
      key: `transfer-out-${t.id}`,
      date: t.date,
      type: labels.transferOut,
      description,
      fund: t.fromFund,
      account: t.fromAccount,
      reference: ref,
      incomeCents: 0,
      expenseCents: t.amountCents,
      netCents: -t.amountCents,
    });
    transfers.push({
      key: `transfer-in-${t.id}`,
      date: t.date,
      type: labels.transferIn,
      description,
      fund: t.toFund,
      account: t.toAccount,
      reference: ref,
      incomeCents: t.amountCents,
      expenseCents: 0,
      netCents: t.amountCents,
    });
  }
  return mergeByDate([donations, expenses, remittances, transfers]);
}

export interface Ledger {
  rows: LedgerRow[];
  totals: LedgerTotals;
}

const keptLedger = keptAnswer(
  (
    donations: LedgerLists["donations"],
    expenses: LedgerLists["expenses"],
    internalTransfers: LedgerLists["internalTransfers"],
    conferenceRemittances: LedgerLists["conferenceRemittances"],
    labels: Labels,
  ): Ledger => {
    const lists = { donations, expenses, internalTransfers, conferenceRemittances };
    return { rows: ledgerRows(lists, labels), totals: ledgerTotals(lists) };
  },
);

/**
 * The rows and totals, built once per change of the lists (or of the
 * language) and kept while the session holds those lists: opening the page
 * again draws the kept rows instead of building some 290,000 of them anew.
 */
export function ledgerOf(lists: LedgerLists, labels: Labels): Ledger {
  return keptLedger(lists.donations, lists.expenses, lists.internalTransfers, lists.conferenceRemittances, labels);
}
