// The expense commands, added to the typed command map (commands.ts).
import type { SessionArgs } from "../../commands";
import type { Expense } from "../../ground/types";

/** The expense as sent: `amount` is the typed text, carried along; the core reads `amountCents`. */
export interface ExpenseInput {
  id: number | null;
  date: string;
  payee: string;
  amount: string;
  fund: string;
  account: string;
  category: string;
  reference: string;
  notes: string;
  amountCents: number;
}

export interface VoidExpenseInput {
  id: number | null;
  reason: string;
}

declare module "../../commands" {
  interface Commands {
    create_expense: { args: SessionArgs & { input: ExpenseInput }; answer: Expense[] };
    update_expense: { args: SessionArgs & { input: ExpenseInput }; answer: Expense[] };
    void_expense: { args: SessionArgs & { input: VoidExpenseInput }; answer: Expense[] };
  }
}
