// The year summary, close and reopen commands, added to the typed command map.
import type { SessionArgs } from "../../commands";
import type { AnnualSummary } from "../../ground/types";

export interface YearInput {
  year: number;
}

/** A year with the close notes, or the reopen reason. */
export interface YearCloseInput extends YearInput {
  notes: string;
}

declare module "../../commands" {
  interface Commands {
    get_annual_summary: { args: SessionArgs & { input: YearInput }; answer: AnnualSummary };
    close_year: { args: SessionArgs & { input: YearCloseInput }; answer: AnnualSummary };
    reopen_year: { args: SessionArgs & { input: YearCloseInput }; answer: AnnualSummary };
  }
}
