// The Expenses page and the expense void dialog.
import { emptyExpenseForm, type ExpenseForm } from "../ground/constants";
import type { Expense } from "../ground/types";
import { defineSlice } from "./slice";

export interface ExpensesState {
  newExpense: ExpenseForm;
  editingExpenseId: number | null;
  expenseError: string;
  expenseVoidTarget: Expense | null;
  expenseVoidReason: string;
}

export const expensesSlice = defineSlice<ExpensesState>(
  { newExpense: emptyExpenseForm(), editingExpenseId: null, expenseError: "", expenseVoidTarget: null, expenseVoidReason: "" },
  ["newExpense", "editingExpenseId", "expenseError", "expenseVoidTarget", "expenseVoidReason"],
);
