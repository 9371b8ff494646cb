// The ledger of every movement held in memory: one row per donation, expense
// and conference remittance, two per internal transfer (its source side and
// its destination side), and the six totals above it. Its order is kept as
// two typed arrays; a row object is made only when the table draws it.
import { isVoidedStatus } from "../../ground/balances";
import type { ConferenceRemittance, Donation, Expense, InternalTransfer } from "../../ground/types";
import { keptAnswer } from "../../period/kept";
import type { RowList } from "../../kit";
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

// The kinds of row, numbered in the order their keys compare as text by code
// units, as the web view's default sort does: "conference-remittance-" <
// "donation-" < "expense-" < "transfer-in-" < "transfer-out-". No prefix
// begins another, so two keys of different kinds compare as their prefixes,
// and two of one kind as their ids' text ("donation-10" before "donation-9").
const remittanceKind = 0;
const donationKind = 1;
const expenseKind = 2;
const transferInKind = 3;
const transferOutKind = 4;
const keyPrefixes = ["conference-remittance-", "donation-", "expense-", "transfer-in-", "transfer-out-"];

type Dated = { id: number | null; date: string; status?: unknown };

/** The list a row of each kind reads, indexed by kind. */
function sourcesOf(lists: LedgerLists): readonly (readonly Dated[])[] {
  return [lists.conferenceRemittances, lists.donations, lists.expenses, lists.internalTransfers, lists.internalTransfers];
}

/**
 * The places in `list` of the records the ledger shows, newest date first.
 * The core sends its lists newest first, so this is one pass; a list that is
 * not in order (patched by hand) is sorted, records of one date keeping the
 * list's order, so the answer is the same either way.
 */
function newestFirstPlaces(list: readonly Dated[], withVoided: boolean): Uint32Array {
  const all = new Uint32Array(list.length);
  let count = 0;
  let ordered = true;
  for (let i = 0; i < list.length; i++) {
    if (!withVoided && isVoidedStatus(list[i])) continue;
    if (count > 0 && list[all[count - 1]].date < list[i].date) ordered = false;
    all[count++] = i;
  }
  const places = all.subarray(0, count);
  if (!ordered) {
    places.sort((a, b) => {
      const dateA = list[a].date;
      const dateB = list[b].date;
      return dateA === dateB ? a - b : dateA < dateB ? 1 : -1;
    });
  }
  return places;
}

/** A run of one source list, newest first; each record gives one row per side. */
interface Run {
  list: readonly Dated[];
  places: Uint32Array;
  sides: readonly number[];
}

/**
 * The order of the ledger's rows, kept compactly: for row n, `kinds[n]` says
 * which list it comes from (and which side of a transfer) and `indices[n]`
 * where in that list. Five bytes a row: some 1.5 MB for the 290,000 rows of
 * a large church, where a row object each took over 100 MB.
 */
export interface LedgerOrder {
  kinds: Uint8Array;
  indices: Uint32Array;
}

/**
 * Merges the lists into one order by date, newest first, with one date's rows
 * by key. Each list runs newest first, so this is one pass plus a sort of each
 * date's rows (a few hundred on a large church's Sunday), instead of a sort of
 * the whole ledger. The keys are compared as a kind and an id's text, made
 * only while their date is sorted.
 */
export function ledgerOrder(lists: LedgerLists): LedgerOrder {
  const runs: Run[] = [
    { list: lists.donations, places: newestFirstPlaces(lists.donations, false), sides: [donationKind] },
    { list: lists.expenses, places: newestFirstPlaces(lists.expenses, false), sides: [expenseKind] },
    {
      list: lists.conferenceRemittances,
      places: newestFirstPlaces(lists.conferenceRemittances, false),
      sides: [remittanceKind],
    },
    // Both sides of a transfer share its date. A transfer has no voided state:
    // every one is shown.
    { list: lists.internalTransfers, places: newestFirstPlaces(lists.internalTransfers, true), sides: [transferOutKind, transferInKind] },
  ];
  const sources = sourcesOf(lists);
  let total = 0;
  for (const run of runs) total += run.places.length * run.sides.length;
  const kinds = new Uint8Array(total);
  const indices = new Uint32Array(total);
  const at = runs.map(() => 0);
  const dayKinds: number[] = [];
  const dayIndices: number[] = [];
  let written = 0;
  for (;;) {
    let date: string | undefined;
    for (let r = 0; r < runs.length; r++) {
      const { list, places } = runs[r];
      if (at[r] === places.length) continue;
      const head = list[places[at[r]]].date;
      if (date === undefined || head > date) date = head;
    }
    if (date === undefined) return { kinds, indices };
    dayKinds.length = 0;
    dayIndices.length = 0;
    for (let r = 0; r < runs.length; r++) {
      const { list, places, sides } = runs[r];
      while (at[r] < places.length && list[places[at[r]]].date === date) {
        const index = places[at[r]++];
        for (const kind of sides) {
          dayKinds.push(kind);
          dayIndices.push(index);
        }
      }
    }
    if (dayKinds.length === 1) {
      kinds[written] = dayKinds[0];
      indices[written++] = dayIndices[0];
      continue;
    }
    const ids = dayKinds.map((kind, j) => `${sources[kind][dayIndices[j]].id}`);
    // Equal keys (two records without an id) keep the order they were met in.
    const byKey = dayKinds.map((_, j) => j);
    byKey.sort((a, b) => dayKinds[a] - dayKinds[b] || (ids[a] < ids[b] ? -1 : ids[a] > ids[b] ? 1 : a - b));
    for (const j of byKey) {
      kinds[written] = dayKinds[j];
      indices[written++] = dayIndices[j];
    }
  }
}

function ledgerRow(lists: LedgerLists, labels: Labels, kind: number, index: number): LedgerRow {
  // One movement's row: money in or out, the net following from them.
  const row = (
    record: { id: number | null; date: string; reference: string },
    type: string,
    description: string,
    fund: string,
    account: string,
    incomeCents: number,
    expenseCents: number,
  ): LedgerRow => ({
    key: `${keyPrefixes[kind]}${record.id}`,
    date: record.date,
    type,
    description,
    fund,
    account,
    reference: record.reference === "" ? labels.noReference : record.reference,
    incomeCents,
    expenseCents,
    netCents: incomeCents - expenseCents,
  });
  switch (kind) {
    case donationKind: {
      const d = lists.donations[index];
      return row(d, labels.donation, d.donor, d.fund, d.account, d.amountCents, 0);
    }
    case expenseKind: {
      const e = lists.expenses[index];
      return row(e, labels.expenseLabel, e.payee, e.fund, e.account, 0, e.amountCents);
    }
    case remittanceKind: {
      const r = lists.conferenceRemittances[index];
      return row(r, labels.conferenceRemittance, `${r.fund} → ${r.recipient}`, r.fund, r.account, 0, r.amountCents);
    }
    default: {
      const t = lists.internalTransfers[index];
      const description = `${t.fromFund} → ${t.toFund}`;
      return kind === transferOutKind
        ? row(t, labels.transferOut, description, t.fromFund, t.fromAccount, 0, t.amountCents)
        : row(t, labels.transferIn, description, t.toFund, t.toAccount, t.amountCents, 0);
    }
  }
}

/** A place in a list of `length`, counted from the end when negative, as `Array.slice` reads it. */
function placeIn(length: number, at: number): number {
  const whole = Math.trunc(at) || 0;
  return whole < 0 ? Math.max(length + whole, 0) : Math.min(whole, length);
}

/**
 * The ledger's rows as the table reads them: a count, and a slice built when
 * asked. Only the compact order is kept; the rows of a slice (the 500 a table
 * draws, then 500 more) are made for that drawing and are garbage after it.
 */
export class LedgerView implements RowList<LedgerRow> {
  readonly length: number;
  private readonly lists: LedgerLists;
  private readonly labels: Labels;
  private readonly order: LedgerOrder;

  constructor(lists: LedgerLists, labels: Labels, order: LedgerOrder) {
    this.lists = lists;
    this.labels = labels;
    this.order = order;
    this.length = order.kinds.length;
  }

  slice(start = 0, end = this.length): LedgerRow[] {
    const from = placeIn(this.length, start);
    const to = placeIn(this.length, end);
    const rows: LedgerRow[] = [];
    for (let n = from; n < to; n++) rows.push(ledgerRow(this.lists, this.labels, this.order.kinds[n], this.order.indices[n]));
    return rows;
  }
}

/** The rows, newest date first; one date's rows by key. */
export function ledgerRows(lists: LedgerLists, labels: Labels): LedgerView {
  return new LedgerView(lists, labels, ledgerOrder(lists));
}

export interface Ledger {
  rows: LedgerView;
  totals: LedgerTotals;
}

// The order does not depend on the language: switching it makes a new view
// (and totals) over the kept order instead of merging the lists again.
const keptOrder = keptAnswer(
  (
    donations: LedgerLists["donations"],
    expenses: LedgerLists["expenses"],
    internalTransfers: LedgerLists["internalTransfers"],
    conferenceRemittances: LedgerLists["conferenceRemittances"],
  ): LedgerOrder => ledgerOrder({ donations, expenses, internalTransfers, conferenceRemittances }),
);

const keptLedger = keptAnswer(
  (
    donations: LedgerLists["donations"],
    expenses: LedgerLists["expenses"],
    internalTransfers: LedgerLists["internalTransfers"],
    conferenceRemittances: LedgerLists["conferenceRemittances"],
    labels: Labels,
  ): Ledger => {
    const lists = { donations, expenses, internalTransfers, conferenceRemittances };
    const order = keptOrder(donations, expenses, internalTransfers, conferenceRemittances);
    return { rows: new LedgerView(lists, labels, order), totals: ledgerTotals(lists) };
  },
);

/**
 * The rows and totals, worked out once per change of the lists (or of the
 * language) and kept while the session holds those lists: opening the page
 * again draws from the kept order instead of merging some 290,000 movements
 * anew. Only the order is kept, never the rows.
 */
export function ledgerOf(lists: LedgerLists, labels: Labels): Ledger {
  return keptLedger(lists.donations, lists.expenses, lists.internalTransfers, lists.conferenceRemittances, labels);
}
