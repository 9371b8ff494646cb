// The Funds and Accounts pages.
import { emptyAccountForm, emptyFundForm, type AccountForm, type FundForm } from "../ground/constants";
import { defineSlice } from "./slice";

export interface FundsState {
  newFund: FundForm;
  editingFundId: number | null;
  fundError: string;
  newAccount: AccountForm;
  editingAccountId: number | null;
  accountError: string;
}

export const fundsSlice = defineSlice<FundsState>(
  {
    newFund: emptyFundForm,
    editingFundId: null,
    fundError: "",
    newAccount: emptyAccountForm,
    editingAccountId: null,
    accountError: "",
  },
  ["newFund", "editingFundId", "fundError", "newAccount", "editingAccountId", "accountError"],
);
