// The Funds page's handlers.
import { emptyFundForm } from "../../ground/constants";
import type { Fund } from "../../ground/types";
import type { AppState, AppStore } from "../../state";
import { run } from "../../state/run";
import { languageNow, toggleArchive } from "./catalog";
import "./commands";
import { catalogMessages } from "./labels";

/** The destination chosen in the table is saved at once; the select follows the answered list. */
export function handleFundScopeChange(store: AppStore, fund: Fund, fundScope: string) {
  return run(store, {
    action: `update_fund_scope:${fund.id}`,
    clear: ["fundError"],
    command: "update_fund_scope",
    args: (state) => ({ input: { id: fund.id, fundScope }, sessionToken: state.sessionToken }),
    error: "fundError",
    success: (funds) => ({ funds }),
  });
}

export function handleFundEditStart(store: AppStore, fund: Fund) {
  store.patch({
    fundError: "",
    editingFundId: fund.id,
    newFund: { name: fund.name, description: fund.description, fundScope: fund.fundScope || "local" },
  });
}

export function handleFundEditCancel(store: AppStore) {
  store.patch({ fundError: "", editingFundId: null, newFund: emptyFundForm });
}

export function handleFundArchiveToggle(store: AppStore, fund: Fund) {
  return toggleArchive(
    store,
    {
      error: "fundError",
      archive: { command: "archive_fund", prompt: "archiveFund" },
      reactivate: { command: "reactivate_fund", prompt: "reactivateFund" },
      list: "funds",
      editing: (state) => state.editingFundId,
      cancelEdit: handleFundEditCancel,
    },
    fund,
  );
}

export function handleFundSubmit(store: AppStore) {
  const editing = store.get().editingFundId;
  const common = {
    action: "fund-submit",
    emptiesForm: "newFund" as const,
    clear: ["fundError"] as const,
    check: (state: AppState) =>
      state.newFund.name.trim() === "" ? catalogMessages[languageNow(store)].fundNameRequired : "",
    error: "fundError" as const,
    success: (funds: Fund[]) => ({ funds, newFund: emptyFundForm, editingFundId: null }),
  };
  if (editing !== null) {
    return run(store, {
      ...common,
      command: "update_fund",
      args: (state) => ({ input: { id: editing, ...state.newFund }, sessionToken: state.sessionToken }),
    });
  }
  return run(store, {
    ...common,
    command: "create_fund",
    args: (state) => ({ input: { ...state.newFund }, sessionToken: state.sessionToken }),
  });
}
