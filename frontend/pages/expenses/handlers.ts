// The Expenses page's handlers and those of the expense void dialog, as
// functions of the root's store.
import { emptyExpenseForm } from "../../ground/constants";
import { formatDisplayDate, invalidDateMessage, parseDisplayDate } from "../../ground/dates";
import { centsToInputText, positiveAmountCents } from "../../ground/money";
import { dateFormatOf, uiLanguageOf } from "../../ground/navigation";
import type { Expense } from "../../ground/types";
import type { AppState, AppStore } from "../../state";
import { run } from "../../state/run";
import type { ExpenseInput } from "./commands";
import { expenseMessages, expenseVoidLabels } from "./labels";

/** The form checked in order: the first fault's message, or the expense to send. */
export function expenseInput(state: AppState): { error: string } | { input: ExpenseInput } {
  const language = uiLanguageOf(state.churchProfile);
  const dateFormat = dateFormatOf(state.churchProfile);
  const form = state.newExpense;
  const date = parseDisplayDate(form.date, dateFormat, language);
  if (date === null) return { error: invalidDateMessage(dateFormat, language) };
  if (form.payee.trim() === "") return { error: expenseMessages.payeeRequired };
  const amountCents = positiveAmountCents(form.amount);
  if (amountCents === null) return { error: expenseMessages.amountInvalid };
  if (form.fund === "" || form.account === "") return { error: expenseMessages.fundAndAccount };
  const { payee, amount, fund, account, category, reference, notes } = form;
  return {
    input: { id: state.editingExpenseId, date, payee, amount, fund, account, category, reference, notes, amountCents },
  };
}

export function handleExpenseSubmit(store: AppStore): Promise<boolean> {
  const checked = expenseInput(store.get());
  const correcting = store.get().editingExpenseId !== null;
  return run(store, {
    action: "expense-submit",
    emptiesForm: "newExpense",
    clear: ["expenseError"],
    check: () => ("error" in checked ? checked.error : ""),
    command: correcting ? "update_expense" : "create_expense",
    // Built only when `check` passed, so the form was valid.
    args: (state) => ({ input: (checked as { input: ExpenseInput }).input, sessionToken: state.sessionToken }),
    error: "expenseError",
    success: (expenses) => ({ expenses, editingExpenseId: null, newExpense: emptyExpenseForm() }),
  });
}

/** The error line is left as it is. */
export function handleExpenseEditStart(store: AppStore, expense: Expense): void {
  const state = store.get();
  const language = uiLanguageOf(state.churchProfile);
  store.patch({
    editingExpenseId: expense.id,
    newExpense: {
      date: formatDisplayDate(expense.date, dateFormatOf(state.churchProfile), language),
      payee: expense.payee,
      amount: centsToInputText(expense.amountCents),
      fund: expense.fund,
      account: expense.account,
      category: expense.category,
      reference: expense.reference,
      notes: expense.notes,
    },
    activeSection: "Expenses",
  });
}

export function handleExpenseEditCancel(store: AppStore): void {
  store.patch({ editingExpenseId: null, newExpense: emptyExpenseForm() });
}

export function handleExpenseVoidOpen(store: AppStore, expense: Expense): void {
  store.patch({ voidError: "", expenseVoidReason: "", expenseVoidTarget: expense });
}

export function handleExpenseVoidCancel(store: AppStore): void {
  store.patch({ expenseVoidTarget: null, expenseVoidReason: "", voidError: "" });
}

export function handleExpenseVoidSubmit(store: AppStore): Promise<boolean> {
  const state = store.get();
  const target = state.expenseVoidTarget;
  if (!target) return Promise.resolve(false);
  const reason = state.expenseVoidReason.trim();
  const language = uiLanguageOf(state.churchProfile);
  return run(store, {
    action: "expense-void",
    check: () => (reason === "" ? expenseVoidLabels[language].reasonRequired : ""),
    clear: ["voidError"],
    command: "void_expense",
    args: (now) => ({ input: { id: target.id, reason }, sessionToken: now.sessionToken }),
    error: "voidError",
    success: (expenses) => {
      if (target.id !== null && store.get().editingExpenseId === target.id) handleExpenseEditCancel(store);
      return { expenses, expenseVoidTarget: null, expenseVoidReason: "", expenseError: "" };
    },
  });
}
