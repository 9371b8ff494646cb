import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyExpenseForm } from "../../../ground/constants";
import type { Account, ChurchProfile, Donation, Expense, Fund } from "../../../ground/types";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import { setup } from "../../remittances/tests/remittances.scenarios.mjs";
import { testPageContext } from "../../testing";
import recorded from "./expenses.answers.json";

const answers = recorded as unknown as Record<string, Exchange[]>;
let core: ReplayCore = replayCore();
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const { ExpensesRoute } = await import("../index");
const { expenseInput } = await import("../handlers");

afterEach(() => {
  cleanup();
  expect(core.unrecorded).toEqual([]);
});

const exchanges = answers.saveCorrectVoid;
const sessionToken = exchanges[0].args.sessionToken as string;
const created = exchanges[1].reply.ok as Expense[];

// The lists the church holds, as the hints read them, with the ids the core gave.
const funds: Fund[] = [
  { id: 1, name: "Building Fund", description: "", isDefault: false, fundScope: "local", status: "Active" },
  { id: 2, name: "Old Fund", description: "", isDefault: false, fundScope: "local", status: "Archived" },
];
const accounts: Account[] = [
  { id: 1, name: "Main Checking", accountType: "Checking", openingBalanceCents: 10000, status: "Active", description: "" },
];
const donations: Donation[] = [
  {
    id: 1, date: "2026-03-05", donorId: 1, weeklyBatchId: null, donor: "Ruth Hale", fund: "Building Fund", fundId: 1,
    account: "Main Checking", accountId: 1, amountCents: 5000, reference: "",
  },
];

function start(language: "English" | "Spanish" = "English", role = "Treasurer") {
  core = replayCore(exchanges);
  const app = testPageContext({
    language,
    role,
    state: {
      churchProfile: { ...setup, defaultLanguage: language } as unknown as ChurchProfile,
      sessionToken,
      funds,
      accounts,
      donations,
      activeSection: "Expenses",
    },
  });
  const view = render(<ExpensesRoute app={app} />);
  const redraw = () => view.rerender(<ExpensesRoute app={app} />);
  app.store.subscribe(redraw);
  return app;
}

const field = (name: string) => document.querySelector(`[name="${name}"]`) as HTMLInputElement;
const type = (name: string, value: string) => act(() => void fireEvent.change(field(name), { target: { value } }));
const hint = (name: string) => document.querySelector(`[data-hint="${name}"]`)?.textContent ?? null;

describe("the Expenses page against the recorded core", () => {
  it("shows the room before the expense, refuses one cent more with the core's text, saves the exact room", async () => {
    const app = start();
    await type("expenseDate", "03/09/2026");
    await type("expensePayee", "Hardware Store");
    await type("expenseAmount", "50.01");
    expect(hint("fund")).toBeNull();
    await type("expenseFund", "Building Fund");
    await type("expenseAccount", "Main Checking");
    expect(hint("fund")).toBe("Available in fund: $50.00");
    expect(hint("account")).toBe("Available in account: $150.00");
    // Before the donation's date the fund held nothing.
    await type("expenseDate", "03/04/2026");
    expect(hint("fund")).toBe("Available in fund: $0.00");
    await type("expenseDate", "03/09/2026");
    // Only active funds are offered.
    expect([...(field("expenseFund") as unknown as HTMLSelectElement).options].map((o) => o.value)).toEqual(["", "Building Fund"]);

    await act(() => fireEvent.click(screen.getByRole("button", { name: "Save expense" })));
    expect(await screen.findByRole("alert")).toHaveProperty(
      "textContent",
      "Insufficient expense fund balance for Building Fund. Available: $50.00. Requested: $50.01.",
    );
    expect(app.store.get().newExpense.amount).toBe("50.01");

    await type("expenseAmount", "50");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save expense" })));
    expect(core.calls("create_expense")[1]).toEqual(exchanges[1].args);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(app.store.get().expenses).toEqual(created);
    expect(app.store.get().newExpense).toEqual(emptyExpenseForm());
    expect(screen.getAllByRole("row")[1].textContent).toContain("Hardware Store");
  });

  it("corrects leaving the corrected expense out of the hints, then voids it", async () => {
    const app = start();
    app.store.patch({ expenses: created, expenseError: "kept" });
    await act(() => fireEvent.click(screen.getByRole("button", { name: "Edit" })));
    expect(field("expenseDate").value).toBe("03/09/2026");
    expect(field("expenseAmount").value).toBe("50.00");
    expect(screen.getByRole("heading", { name: "Edit expense" })).toBeTruthy();
    // The $50.00 expense being corrected is left out: the room is the fund's whole $50.00.
    expect(hint("fund")).toBe("Available in fund: $50.00");
    expect(screen.getByRole("alert").textContent).toBe("kept");

    await type("expenseAmount", "40.00");
    await type("expenseCategory", "Repairs");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save correction" })));
    expect(core.calls("update_expense")).toEqual([exchanges[2].args]);
    expect(app.store.get().editingExpenseId).toBeNull();
    expect(app.store.get().expenses[0].amountCents).toBe(4000);

    await act(() => fireEvent.click(screen.getByRole("button", { name: "Void" })));
    const dialog = screen.getByRole("dialog", { name: "Void expense" });
    expect(dialog.textContent).toContain("Hardware Store");
    expect(dialog.textContent).toContain("Amount: $40.00");
    expect(dialog.textContent).toContain("Category: Repairs");
    expect(document.activeElement).toBe(field("expenseVoidReason"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Void expense" })));
    expect(app.store.get().voidError).toBe("Enter a reason to void this expense.");
    expect(core.calls("void_expense")).toEqual([]);
    await type("expenseVoidReason", "  Entered twice ");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Void expense" })));
    expect(core.calls("void_expense")).toEqual([exchanges[3].args]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(app.store.get().expenses).toEqual(exchanges[3].reply.ok);
  });

  it("offers only the closed-month jump for an expense in a closed month, and nothing to a Viewer", async () => {
    const app = start("Spanish");
    app.frame.isDateInClosedMonth = (date) => date.startsWith("2026-03");
    app.store.patch({ expenses: created });
    cleanup();
    const view = render(<ExpensesRoute app={app} />);
    fireEvent.click(screen.getByRole("button", { name: "Ir a cierre mensual" }));
    expect(app.navigated).toEqual(["Monthly Close:2026-03-09"]);
    expect(screen.getByText("Mes cerrado. Reabre el mes para corregir.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Editar" })).toBeNull();
    view.unmount();

    const viewer = testPageContext({ role: "Viewer", language: "English", state: { expenses: created } });
    render(<ExpensesRoute app={viewer} />);
    expect(screen.getByRole("heading", { name: "Viewer access" })).toBeTruthy();
    expect(screen.getAllByRole("row")[1].textContent).toContain("Read only");
    expect(document.querySelector("form")).toBeNull();
  });
});

describe("the expense form's checks", () => {
  const state = (changes: Partial<ReturnType<typeof emptyExpenseForm>>, language: "English" | "Spanish" = "English") =>
    ({
      ...testPageContext().state,
      churchProfile: { ...setup, defaultLanguage: language } as unknown as ChurchProfile,
      newExpense: { ...emptyExpenseForm(), date: "03/09/2026", payee: "P", amount: "5", fund: "F", account: "A", ...changes },
    });
  it.each([
    [{ date: "13/45/2026", payee: "" }, "English", "Enter a valid date using MM/DD/YYYY."],
    [{ date: "x" }, "Spanish", "Escribe una fecha válida con el formato DD/MM/YYYY."],
    [{ payee: "  ", amount: "" }, "Spanish", "Payee is required."],
    [{ amount: "0.004", fund: "" }, "English", "Enter a valid amount greater than zero."],
    [{ amount: "abc" }, "English", "Enter a valid amount greater than zero."],
    [{ account: "" }, "Spanish", "Select a fund and account."],
  ] as const)("%j in %s: %s", (changes, language, message) => {
    expect(expenseInput(state(changes, language))).toEqual({ error: message });
  });
});
