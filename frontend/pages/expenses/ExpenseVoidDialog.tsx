// The dialog that voids an expense with a reason.
import { formatDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Expense, Language } from "../../ground/types";
import { DialogActions, ErrorLine, Field, ModalDialog, formSubmit } from "../../kit";
import { expenseVoidLabels } from "./labels";

export interface ExpenseVoidDialogProps {
  language: Language;
  dateFormat: string;
  expense: Expense;
  reason: string;
  error: string;
  onReasonChange: (reason: string) => void;
  onCancel: () => void;
  onSubmit: () => void;
}

export function ExpenseVoidDialog({ language, dateFormat, expense, reason, error, ...on }: ExpenseVoidDialogProps) {
  const labels = expenseVoidLabels[language];
  const submit = formSubmit(on.onSubmit);
  const lines: [string, string][] = [
    [labels.date, formatDisplayDate(expense.date, dateFormat, language)],
    [labels.amount, formatMoney(expense.amountCents)],
    [labels.fund, expense.fund],
    [labels.category, expense.category === "" ? "—" : expense.category],
  ];
  return (
    <ModalDialog label={labels.title} onEscape={on.onCancel}>
      <form onSubmit={submit} noValidate>
        <header className="modal-header">
          <p className="eyebrow">{labels.title}</p>
          <h2>{labels.title}</h2>
        </header>
        <div className="modal-warning">
          <strong>{expense.payee}</strong>
          {lines.map(([label, value]) => (
            <div key={label}>
              {label}: {value}
            </div>
          ))}
        </div>
        <p className="muted-note">{labels.note}</p>
        <Field
          label={`${labels.reason} *`}
          name="expenseVoidReason"
          required
          placeholder={labels.reasonPlaceholder}
          value={reason}
          onChange={on.onReasonChange}
          errorId={error !== "" ? "expense-void-error" : undefined}
        />
        <ErrorLine id="expense-void-error" text={error} />
        <DialogActions
          cancelLabel={labels.cancel}
          submitLabel={labels.title}
          onCancel={on.onCancel}
          submitClassName="danger"
          cancelClassName="ghost"
        />
      </form>
    </ModalDialog>
  );
}
