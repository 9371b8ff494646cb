// The Expenses page: the posted expenses and the entry and correction form,
// with what the chosen fund and account hold as of the typed date.
import type { ExpenseForm } from "../../ground/constants";
import { formatDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Expense } from "../../ground/types";
import {
  BalanceSelectField,
  DataTable,
  DateInput,
  ErrorLine,
  Field,
  MoneyInput,
  MonthRowActions,
  PanelHeader,
  SaveButtons,
  ViewerPanel,
  activeNameOptions,
  formSubmit,
  useCorrectionFocus,
  faultyField,
  type DataColumn,
} from "../../kit";
import { expenseMessages, expensesLabels } from "./labels";
import { invalidDateMessage } from "../../ground/dates";
import type { MoneyOutPageProps } from "../../kit/moneyOutPageProps";

export interface ExpensesPageProps extends MoneyOutPageProps<Expense> {
  /** The form's error line: the expense error, or the void dialog's while that one is empty. */
  expenseError: string;
  expenses: readonly Expense[];
  newExpense: ExpenseForm;
  editingExpenseId: number | null;
  /** Merges the changed fields into the form as it stands now. */
  onExpenseChange: (changes: Partial<ExpenseForm>) => void;
  onVoid: (expense: Expense) => void;
}

const errorId = "expense-error";

export function ExpensesPage(props: ExpensesPageProps) {
  const { language, dateFormat, newExpense: form, canEdit } = props;
  const labels = expensesLabels[language];
  const correcting = props.editingExpenseId !== null;
  const focus = useCorrectionFocus(props.editingExpenseId);
  const set = props.onExpenseChange;

  const actionCell = (expense: Expense) => {
    if (!canEdit) return labels.readOnly;
    return (
      <MonthRowActions
        closed={props.isDateInClosedMonth(expense.date)}
        goMonthlyClose={labels.goMonthlyClose}
        monthClosed={labels.monthClosed}
        onOpenMonthlyClose={() => props.onOpenMonthlyClose(expense.date)}
      >
        <button type="button" data-edit-id={expense.id ?? undefined} onClick={() => props.onStartEdit(expense)}>
          {labels.edit}
        </button>
        <button type="button" className="danger" onClick={() => props.onVoid(expense)}>
          {labels.void}
        </button>
      </MonthRowActions>
    );
  };

  const columns: DataColumn<Expense>[] = [
    { header: labels.date, cell: (e) => formatDisplayDate(e.date, dateFormat, language) },
    { header: labels.payee, cell: (e) => e.payee },
    { header: labels.fund, cell: (e) => e.fund },
    { header: labels.account, cell: (e) => e.account },
    { header: labels.amount, amount: true, cell: (e) => formatMoney(e.amountCents) },
    { header: labels.category, cell: (e) => e.category },
    { header: labels.reference, cell: (e) => e.reference },
    { header: labels.action, cell: actionCell },
  ];


  const submit = formSubmit(props.onSubmit);
  // The field the error line speaks of is marked invalid and described by it.
  const fault = faultyField(props.expenseError, [
    [invalidDateMessage(dateFormat, language), "date"],
    [expenseMessages.payeeRequired, "payee"],
    [expenseMessages.amountInvalid, "amount"],
    [expenseMessages.fundAndAccount, form.fund === "" ? "fund" : "account"],
  ]);
  const tie = (field: string) => (fault === field ? errorId : undefined);

  return (
    <div className="content-grid donations-layout">
      <section ref={focus.listRef} className="panel page-panel expenses-list">
        <PanelHeader eyebrow={labels.moneyOut} title={labels.expenseList} />
        <DataTable
          columns={columns}
          rows={props.expenses}
          rowKey={(e, index) => e.id ?? `new-${index}`}
          emptyMessage={labels.noExpenses}
          language={language}
        />
      </section>
      {canEdit ? (
        <section className="panel form-panel expense-form-panel">
          <PanelHeader
            eyebrow={correcting ? labels.correctionMode : labels.simpleEntry}
            title={correcting ? labels.editExpense : labels.newExpense}
            note={correcting && labels.correctionNote}
          />
          <form ref={focus.formRef} className="stacked-form" onSubmit={submit} noValidate>
            <DateInput
              label={`${labels.date} *`}
              name="expenseDate"
              required
              errorId={tie("date")}
              dateFormat={dateFormat}
              language={language}
              value={form.date}
              onChange={(date) => set({ date })}
            />
            <Field
              label={`${labels.payee} *`}
              name="expensePayee"
              required
              errorId={tie("payee")}
              placeholder={labels.payeePlaceholder}
              value={form.payee}
              onChange={(payee) => set({ payee })}
            />
            <MoneyInput
              label={`${labels.amount} *`}
              name="expenseAmount"
              required
              errorId={tie("amount")}
              placeholder="$0.00"
              value={form.amount}
              onChange={(amount) => set({ amount })}
            />
            <BalanceSelectField
              label={`${labels.fundDepartment} *`}
              name="expenseFund"
              required
              errorId={tie("fund")}
              value={form.fund}
              onChange={(fund) => set({ fund })}
              options={activeNameOptions(props.funds, labels.selectFund)}
              balanceLabel={labels.availableFund}
              cents={props.fundHint}
              hint="fund"
            />
            <BalanceSelectField
              label={`${labels.account} *`}
              name="expenseAccount"
              required
              errorId={tie("account")}
              value={form.account}
              onChange={(account) => set({ account })}
              options={activeNameOptions(props.accounts, labels.selectAccount)}
              balanceLabel={labels.availableAccount}
              cents={props.accountHint}
              hint="account"
            />
            <Field
              label={labels.category}
              name="expenseCategory"
              placeholder={labels.categoryPlaceholder}
              value={form.category}
              onChange={(category) => set({ category })}
            />
            <Field
              label={labels.reference}
              name="expenseReference"
              placeholder={labels.referencePlaceholder}
              value={form.reference}
              onChange={(reference) => set({ reference })}
            />
            <Field label={labels.notes} name="expenseNotes" value={form.notes} onChange={(notes) => set({ notes })} />
            <ErrorLine id={errorId} text={props.expenseError} />
            <SaveButtons
              saveLabel={correcting ? labels.saveCorrection : labels.saveExpense}
              editing={correcting}
              cancelLabel={labels.cancelCorrection}
              onCancel={focus.cancel(props.onCancelEdit)}
              cancelClassName="ghost full-width"
            />
          </form>
        </section>
      ) : (
        <ViewerPanel eyebrow={labels.readOnly} title={labels.viewerAccess} help={labels.viewerHelp} />
      )}
    </div>
  );
}
