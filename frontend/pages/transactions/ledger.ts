// The ledger of every movement held in memory: one row per donation, expense
// and conference remittance, two per internal transfer (its source side and
// its destination side), and the six totals above it.
import { isVoidedStatus } from "../../frame/balances";
import type { ConferenceRemittance, Donation, Expense, InternalTransfer } from "../../frame/types";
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

const sum = (records: readonly { amountCents: number }[]) => records.reduce((total, r) => total + r.amountCents, 0);

function posted<T extends { status?: string }>(records: readonly T[]): T[] {
  return records.filter((record) => !isVoidedStatus(record));
}

export function ledgerTotals(lists: LedgerLists): LedgerTotals {
  const totalIncome = sum(posted(lists.donations));
  const operationalExpenses = sum(posted(lists.expenses));
  const conferenceRemittances = sum(posted(lists.conferenceRemittances));
  const totalOutflows = operationalExpenses + conferenceRemittances;
  return {
    totalIncome,
    totalOutflows,
    netCashActivity: totalIncome - totalOutflows,
    operationalExpenses,
    conferenceRemittances,
    internalTransfers: sum(lists.internalTransfers),
  };
}

// Keys compare as text by code units, as the web view's default sort does:
// "donation-10" before "donation-9", remittances before donations.
const byKey = (a: LedgerRow, b: LedgerRow) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0);

/** The rows, newest date first; one date's rows by key. */
export function ledgerRows(lists: LedgerLists, labels: Labels): LedgerRow[] {
  const reference = (text: string) => (text === "" ? labels.noReference : text);
  const inflow = (amount: number) => ({ incomeCents: amount, expenseCents: 0, netCents: amount });
  const outflow = (amount: number) => ({ incomeCents: 0, expenseCents: amount, netCents: -amount });
  const rows: LedgerRow[] = [];
  for (const d of posted(lists.donations)) {
    rows.push({
      key: `donation-${d.id}`,
      date: d.date,
      type: labels.donation,
      description: d.donor,
      fund: d.fund,
      account: d.account,
      reference: reference(d.reference),
      ...inflow(d.amountCents),
    });
  }
  for (const e of posted(lists.expenses)) {
    rows.push({
      key: `expense-${e.id}`,
      date: e.date,
      type: labels.expenseLabel,
      description: e.payee,
      fund: e.fund,
      account: e.account,
      reference: reference(e.reference),
      ...outflow(e.amountCents),
    });
  }
  for (const r of posted(lists.conferenceRemittances)) {
    rows.push({
      key: `conference-remittance-${r.id}`,
      date: r.date,
      type: labels.conferenceRemittance,
      description: `${r.fund} → ${r.recipient}`,
      fund: r.fund,
      account: r.account,
      reference: reference(r.reference),
      ...outflow(r.amountCents),
    });
  }
  for (const t of lists.internalTransfers) {
    const description = `${t.fromFund} → ${t.toFund}`;
    const common = { date: t.date, description, reference: reference(t.reference) };
    rows.push({
      key: `transfer-out-${t.id}`,
      type: labels.transferOut,
      fund: t.fromFund,
      account: t.fromAccount,
      ...common,
      ...outflow(t.amountCents),
    });
    rows.push({
      key: `transfer-in-${t.id}`,
      type: labels.transferIn,
      fund: t.toFund,
      account: t.toAccount,
      ...common,
      ...inflow(t.amountCents),
    });
  }
  return rows.sort((a, b) => (a.date === b.date ? byKey(a, b) : a.date < b.date ? 1 : -1));
}
