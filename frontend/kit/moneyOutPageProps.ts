// What the Expenses and Internal Transfers pages both take from the root: the
// language and date format, the funds and accounts to choose from with what
// the chosen ones hold, the closed-month check and the form's common handlers.
import type { Account, Fund, Language } from "../ground/types";

export interface MoneyOutPageProps<Row> {
  language: Language;
  dateFormat: string;
  onStartEdit: (row: Row) => void;
  onCancelEdit: () => void;
  isDateInClosedMonth: (date: string) => boolean;
  onOpenMonthlyClose: (date: string) => void;
  funds: readonly Fund[];
  accounts: readonly Account[];
  /** What the chosen (for a transfer, the source) fund and account hold before this entry; null while none is chosen. */
  fundHint: number | null;
  accountHint: number | null;
  onSubmit: () => void;
  canEdit: boolean;
}
