import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ConferenceRemittance, Donation, Expense, InternalTransfer } from "../../../frame/types";
import { transactionsLabels } from "../labels";
import { ledgerRows, ledgerTotals } from "../ledger";
import { TransactionsPage } from "../TransactionsPage";

afterEach(cleanup);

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
    const rows = ledgerRows(lists, transactionsLabels.English);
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
