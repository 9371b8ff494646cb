import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ConferenceRemittance, Donation, Expense, InternalTransfer } from "../../../ground/types";
import { transactionsLabels } from "../labels";
import { ledgerOf, ledgerRows, ledgerTotals, type LedgerLists, type LedgerRow } from "../ledger";
import { TransactionsPage } from "../TransactionsPage";

afterEach(cleanup);

// Every row of the ledger, built through the view the table reads.
const allRows = (lists: LedgerLists, labels = transactionsLabels.English): LedgerRow[] => {
  const view = ledgerRows(lists, labels);
  return view.slice(0, view.length);
};

const donation = (id: number, date: string, amountCents: number, extra: Partial<Donation> = {}): Donation => ({
  id, date, donorId: 1, weeklyBatchId: null, donor: "Ruth Hale", fund: "General", fundId: 1,
  account: "Checking", accountId: 1, amountCents, reference: "", ...extra,
});
const expense = (id: number, date: string, amountCents: number, extra: Partial<Expense> = {}): Expense => ({
  id, date, payee: "Power Co", fund: "General", fundId: 1, account: "Checking", accountId: 1, amountCents,
  category: "", reference: "INV-7", notes: "", ...extra,
});
const transfer: InternalTransfer = {
  id: 4, date: "2026-03-10", fromFund: "General", fromFundId: 1, toFund: "Building", toFundId: 2,
  fromAccount: "Checking", fromAccountId: 1, toAccount: "Savings", toAccountId: 2, amountCents: 5000,
  reference: "", notes: "",
};
const remittance: ConferenceRemittance = {
  id: 2, date: "2026-03-10", fund: "Missions", fundId: 3, account: "Checking", accountId: 1, amountCents: 2500,
  recipient: "Conference", reference: "CHK 101", notes: "", status: "posted",
};

// A month by hand: $150.00 in (two donations), $40.00 of expenses, $25.00 sent to the
// conference, a $50.00 transfer; a voided donation and a voided expense count nowhere.
const lists = {
  donations: [
    donation(9, "2026-03-10", 10000),
    donation(10, "2026-03-10", 5000, { reference: "CASH" }),
    donation(11, "2026-03-12", 99999, { status: "Voided" }),
  ],
  expenses: [expense(3, "2026-03-11", 4000), expense(5, "2026-03-09", 777, { status: "anulado" })],
  internalTransfers: [transfer],
  conferenceRemittances: [remittance],
};

describe("the ledger", () => {
  it("totals a hand-computed month, leaving transfers out of income and outflows", () => {
    expect(ledgerTotals(lists)).toEqual({
      totalIncome: 15000,
      totalOutflows: 6500,
      netCashActivity: 8500,
      operationalExpenses: 4000,
      conferenceRemittances: 2500,
      internalTransfers: 5000,
    });
  });

  it("orders by date, newest first, then by key as text; a transfer gives two rows", () => {
    const rows = allRows(lists);
    expect(rows.map((r) => [r.key, r.type, r.description, r.fund, r.account, r.reference, r.incomeCents, r.expenseCents, r.netCents])).toEqual([
      ["expense-3", "Expense", "Power Co", "General", "Checking", "INV-7", 0, 4000, -4000],
      ["conference-remittance-2", "Conference remittance", "Missions → Conference", "Missions", "Checking", "CHK 101", 0, 2500, -2500],
      // donation 10 before donation 9: the keys compare as text
      ["donation-10", "Donation", "Ruth Hale", "General", "Checking", "CASH", 5000, 0, 5000],
      ["donation-9", "Donation", "Ruth Hale", "General", "Checking", "—", 10000, 0, 10000],
      ["transfer-in-4", "Transfer in", "General → Building", "Building", "Savings", "—", 5000, 0, 5000],
      ["transfer-out-4", "Transfer out", "General → Building", "General", "Checking", "—", 0, 5000, -5000],
    ]);
  });

  it("draws the cards, the nine columns with their money cells, and Spanish labels", () => {
    render(<TransactionsPage language="Spanish" dateFormat="Auto" {...lists} />);
    const cards = [...document.querySelectorAll(".summary-card")].map((c) => c.textContent);
    expect(cards).toEqual([
      "Total de entradas$150.00",
      "Total de salidas$65.00",
      "Actividad neta de efectivo$85.00",
      "Gastos operacionales$40.00",
      "Remesas a la conferencia$25.00",
      "Movimientos internos$50.00",
    ]);
    const headers = [...document.querySelectorAll("th")].map((th) => [th.textContent, th.className]);
    expect(headers).toEqual([
      ["Fecha", ""], ["Tipo", ""], ["Nombre / Descripción", ""], ["Fondo", ""], ["Cuenta", ""], ["Referencia", ""],
      ["Entrada", "amount"], ["Salida", "amount"], ["Neto", "amount"],
    ]);
    const out = screen.getAllByRole("row")[6];
    expect([...within(out).getAllByRole("cell")].map((c) => c.textContent)).toEqual([
      "10/03/2026", "Transferencia salida", "General → Building", "General", "Checking", "—", "—", "$50.00", "-$50.00",
    ]);
  });

  it("shows zero cards and one row when nothing is held", () => {
    render(<TransactionsPage language="English" dateFormat="Auto" donations={[]} expenses={[]} internalTransfers={[]} conferenceRemittances={[]} />);
    expect([...document.querySelectorAll(".summary-card strong")].map((c) => c.textContent)).toEqual(Array(6).fill("$0.00"));
    const cell = screen.getAllByRole("cell");
    expect(cell).toHaveLength(1);
    expect(cell[0].textContent).toBe("No transactions recorded yet.");
    expect(cell[0].getAttribute("colspan")).toBe("9");
  });
});

// A mixed ledger as the core sends it: each list newest date first (ties by id,
// highest first), few dates so most rows share one, ids of one to three digits
// so that text order and number order of the keys differ, some voided records.
function mixedLists(count: number) {
  let seed = 7;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const date = () => `2026-0${1 + next(3)}-${String(1 + next(4)).padStart(2, "0")}`;
  const newestFirst = <T extends { date: string; id: number | null }>(list: T[]) =>
    list.sort((a, b) => (a.date === b.date ? (b.id ?? 0) - (a.id ?? 0) : a.date < b.date ? 1 : -1));
  const ids = (n: number) => Array.from({ length: n }, (_, i) => 1 + i * 7);
  return {
    donations: newestFirst(ids(count).map((id) => donation(id, date(), 100 + id, next(9) === 0 ? { status: "voided" } : {}))),
    expenses: newestFirst(ids(count / 2).map((id) => expense(id, date(), 50 + id, next(9) === 0 ? { status: "Anulado" } : {}))),
    internalTransfers: newestFirst(ids(count / 4).map((id) => ({ ...transfer, id, date: date() }))),
    conferenceRemittances: newestFirst(ids(count / 4).map((id) => ({ ...remittance, id, date: date() }))),
  };
}

// The order as it was first written: every row built, then the whole list sorted.
function sortedAsBefore(rows: LedgerRow[]): LedgerRow[] {
  const byKey = (a: LedgerRow, b: LedgerRow) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0);
  return [...rows].sort((a, b) => (a.date === b.date ? byKey(a, b) : a.date < b.date ? 1 : -1));
}

describe("the ledger's order on a large mixed list", () => {
  const labels = transactionsLabels.English;

  it("merges the lists into the same rows, in the same order, as a sort of the whole ledger", () => {
    const lists = mixedLists(400);
    const rows = allRows(lists, labels);
    expect(rows.length).toBeGreaterThan(600);
    expect(rows).toEqual(sortedAsBefore(rows));
    const days = new Set(rows.map((r) => r.date));
    expect(days.size).toBeLessThan(13);
  });

  it("puts lists that arrive out of order in order, voided records left out", () => {
    // Each list oldest first or mixed, as a list patched by hand might be.
    const mixed = {
      donations: [
        donation(5, "2026-01-04", 100),
        donation(12, "2026-01-11", 100),
        donation(3, "2026-01-04", 100, { status: "voided" }),
        donation(40, "2026-01-11", 100),
        donation(7, "2026-01-18", 100),
      ],
      expenses: [expense(2, "2026-01-04", 100), expense(1, "2026-01-18", 100)],
      internalTransfers: [
        { ...transfer, id: 6, date: "2026-01-04" },
        { ...transfer, id: 16, date: "2026-01-11" },
      ],
      conferenceRemittances: [
        { ...remittance, id: 8, date: "2026-01-04" },
        { ...remittance, id: 9, date: "2026-01-18", status: "Anulado" },
      ],
    };
    const keys = allRows(mixed).map((r) => `${r.date} ${r.key}`);
    expect(keys).toEqual([
      "2026-01-18 donation-7",
      "2026-01-18 expense-1",
      "2026-01-11 donation-12",
      "2026-01-11 donation-40",
      "2026-01-11 transfer-in-16",
      "2026-01-11 transfer-out-16",
      "2026-01-04 conference-remittance-8",
      "2026-01-04 donation-5",
      "2026-01-04 expense-2",
      "2026-01-04 transfer-in-6",
      "2026-01-04 transfer-out-6",
    ]);
    const newestFirst = <T extends { date: string }>(list: T[]) => [...list].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
    const sorted = {
      donations: newestFirst(mixed.donations),
      expenses: newestFirst(mixed.expenses),
      internalTransfers: newestFirst(mixed.internalTransfers),
      conferenceRemittances: newestFirst(mixed.conferenceRemittances),
    };
    expect(allRows(sorted)).toEqual(allRows(mixed));
  });

  it("gives the same order when a list arrives out of order", () => {
    const lists = mixedLists(120);
    const inOrder = allRows(lists, labels);
    const shuffled = { ...lists, donations: [...lists.donations].reverse(), internalTransfers: [...lists.internalTransfers].reverse() };
    expect(allRows(shuffled, labels)).toEqual(inOrder);
  });

  // The table asks for the first part, then longer ones; any range must be
  // the same rows as that range of the whole ledger, read as `Array.slice`
  // reads it (ends past the list clamped, negative places from the end).
  it.each([
    ["the first row", 0, 1],
    ["the first part", 0, 500],
    ["the middle", 137, 637],
    ["the last rows", -10, undefined],
    ["across the end", 690, 10_000],
    ["past the end", 10_000, 10_010],
    ["an empty range", 300, 200],
    ["everything", undefined, undefined],
  ])("slices %s as the same range of the whole order", (_, start, end) => {
    const lists = mixedLists(400);
    const view = ledgerRows(lists, labels);
    const whole = view.slice(0, view.length);
    expect(whole).toHaveLength(view.length);
    expect(whole).toEqual(sortedAsBefore(whole));
    expect(view.slice(start, end)).toEqual(whole.slice(start, end));
  });

  it("builds the rows once per change of the lists or of the language", () => {
    const lists = mixedLists(40);
    const first = ledgerOf(lists, labels);
    // Another drawing, or another opening of the page, with the same lists.
    expect(ledgerOf({ ...lists }, labels)).toBe(first);
    // A change answers a fresh list: a donation saved.
    const saved = { ...lists, donations: [donation(9999, "2026-04-01", 1234), ...lists.donations] };
    const after = ledgerOf(saved, labels);
    expect(after).not.toBe(first);
    expect(after.rows.slice(0, 1)[0].key).toBe("donation-9999");
    expect(after.totals.totalIncome).toBe(first.totals.totalIncome + 1234);
    const spanish = ledgerOf(saved, transactionsLabels.Spanish);
    expect(spanish.rows.slice(0, 1)[0].type).toBe("Donación");
  });
});
