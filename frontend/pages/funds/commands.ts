// The commands of the Funds and Accounts pages.
import type { SessionArgs } from "../../commands";
import type { Account, Fund } from "../../ground/types";

export interface NewFundInput {
  name: string;
  description: string;
  fundScope: string;
}

export interface UpdateFundInput extends NewFundInput {
  id: number | null;
}

export interface UpdateFundScopeInput {
  id: number | null;
  fundScope: string;
}

export interface RecordStatusInput {
  id: number | null;
}

export interface NewAccountInput {
  name: string;
  accountType: string;
  description: string;
  openingBalanceCents: number;
}

export interface UpdateAccountInput {
  id: number | null;
  name: string;
  accountType: string;
  description: string;
}

type FundCommand<I> = { args: SessionArgs & { input: I }; answer: Fund[] };
type AccountCommand<I> = { args: SessionArgs & { input: I }; answer: Account[] };

declare module "../../commands" {
  interface Commands {
    create_fund: FundCommand<NewFundInput>;
    update_fund: FundCommand<UpdateFundInput>;
    update_fund_scope: FundCommand<UpdateFundScopeInput>;
    archive_fund: FundCommand<RecordStatusInput>;
    reactivate_fund: FundCommand<RecordStatusInput>;
    create_account: AccountCommand<NewAccountInput>;
    update_account: AccountCommand<UpdateAccountInput>;
    archive_account: AccountCommand<RecordStatusInput>;
    reactivate_account: AccountCommand<RecordStatusInput>;
  }
}
