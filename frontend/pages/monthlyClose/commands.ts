// The month summary, close and reopen commands, added to the typed command map.
import type { SessionArgs } from "../../commands";
import type { MonthlySummary } from "../../ground/types";
import type { SelectedMonth } from "../../state";

/** A month with the close notes, or the reopen reason. */
export interface MonthCloseInput extends SelectedMonth {
  notes: string;
}

declare module "../../commands" {
  interface Commands {
    get_monthly_summary: { args: SessionArgs & { input: SelectedMonth }; answer: MonthlySummary };
    close_month: { args: SessionArgs & { input: MonthCloseInput }; answer: MonthlySummary };
    reopen_month: { args: SessionArgs & { input: MonthCloseInput }; answer: MonthlySummary };
  }
}
