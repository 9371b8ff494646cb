// The command of the Annual Statements page.
import type { SessionArgs } from "../../commands";
import type { AnnualDonorStatement } from "../../ground/types";

export interface AnnualStatementsInput {
  year: number;
  language: string;
  /** One donor's id, or null for every donor. */
  donorId: number | null;
}

declare module "../../commands" {
  interface Commands {
    get_annual_donor_statements: {
      args: SessionArgs & { input: AnnualStatementsInput };
      answer: AnnualDonorStatement[];
    };
  }
}
