// The Expenses section: the page fed from the root's state, and the expense
// void dialog over it while an expense is being voided.
import { useEffect } from "react";
import { accountBalanceThrough, fundBalanceThrough } from "../../ground/balances";
import { parseDisplayDate } from "../../ground/dates";
import { refreshUntouchedDates } from "../../state/freshDates";
import type { PageProps } from "../types";
import { ExpensesPage } from "./ExpensesPage";
import { ExpenseVoidDialog } from "./ExpenseVoidDialog";
import {
  handleExpenseEditCancel,
  handleExpenseEditStart,
  handleExpenseSubmit,
  handleExpenseVoidCancel,
  handleExpenseVoidOpen,
  handleExpenseVoidSubmit,
} from "./handlers";

export function ExpensesRoute({ app }: PageProps) {
  const { state, store, language, dateFormat } = app;
  // Opening the page brings an untouched form's date to today.
  useEffect(() => refreshUntouchedDates(store), [store]);
  const form = state.newExpense;
  // The hints count what was held before this expense: a correction leaves out the expense it corrects.
  const throughDate = parseDisplayDate(form.date, dateFormat, language) ?? form.date;
  const lists = {
    throughDate,
    donations: state.donations,
    expenses:
      state.editingExpenseId === null ? state.expenses : state.expenses.filter((e) => e.id !== state.editingExpenseId),
    internalTransfers: state.internalTransfers,
    conferenceRemittances: state.conferenceRemittances,
  };
  const fundHint = fundBalanceThrough({ ...lists, fund: form.fund, funds: state.funds });
  const accountHint = accountBalanceThrough({ ...lists, account: form.account, accounts: state.accounts });
  const target = state.expenseVoidTarget;

  return (
    <>
      <ExpensesPage
        language={language}
        dateFormat={dateFormat}
        expenseError={state.expenseError !== "" ? state.expenseError : state.voidError}
        expenses={state.expenses}
        newExpense={form}
        editingExpenseId={state.editingExpenseId}
        onExpenseChange={(changes) => store.patch((now) => ({ newExpense: { ...now.newExpense, ...changes } }))}
        onStartEdit={(expense) => handleExpenseEditStart(store, expense)}
        onVoid={(expense) => handleExpenseVoidOpen(store, expense)}
        onCancelEdit={() => handleExpenseEditCancel(store)}
        isDateInClosedMonth={app.frame.isDateInClosedMonth}
        onOpenMonthlyClose={app.frame.openMonthlyCloseFor}
        funds={state.funds}
        accounts={state.accounts}
        fundHint={fundHint}
        accountHint={accountHint}
        onSubmit={() => void handleExpenseSubmit(store)}
        canEdit={app.canEdit}
      />
      {target && (
        <ExpenseVoidDialog
          language={language}
          dateFormat={dateFormat}
          expense={target}
          reason={state.expenseVoidReason}
          error={state.voidError}
          onReasonChange={(expenseVoidReason) => store.patch({ expenseVoidReason })}
          onCancel={() => handleExpenseVoidCancel(store)}
          onSubmit={() => void handleExpenseVoidSubmit(store)}
        />
      )}
    </>
  );
}
