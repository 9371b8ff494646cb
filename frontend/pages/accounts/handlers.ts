// The Accounts page's handlers.
import { emptyAccountForm } from "../../ground/constants";
import { centsToInputText, parseOpeningBalanceCents } from "../../ground/money";
import type { Account } from "../../ground/types";
import type { AppState, AppStore } from "../../state";
import { run } from "../../state/run";
import { languageNow, toggleArchive } from "../funds/catalog";
import "../funds/commands";
import { catalogMessages } from "../funds/labels";

export function handleAccountEditStart(store: AppStore, account: Account) {
  store.patch({
    accountError: "",
    editingAccountId: account.id,
    newAccount: {
      name: account.name,
      accountType: account.accountType,
      openingBalance: centsToInputText(account.openingBalanceCents),
      description: account.description,
    },
  });
}

export function handleAccountEditCancel(store: AppStore) {
  store.patch({ accountError: "", editingAccountId: null, newAccount: emptyAccountForm });
}

export function handleAccountArchiveToggle(store: AppStore, account: Account) {
  return toggleArchive(
    store,
    {
      error: "accountError",
      archive: { command: "archive_account", prompt: "archiveAccount" },
      reactivate: { command: "reactivate_account", prompt: "reactivateAccount" },
      list: "accounts",
      editing: (state) => state.editingAccountId,
      cancelEdit: handleAccountEditCancel,
    },
    account,
  );
}

/** The name is required; a new account's opening balance must read as an amount (blank is 0). */
export function accountFormProblem(state: AppState, messages: (typeof catalogMessages)["English"]): string {
  if (state.newAccount.name.trim() === "") return messages.accountNameRequired;
  if (state.editingAccountId === null && parseOpeningBalanceCents(state.newAccount.openingBalance) === null) {
    return messages.openingBalanceInvalid;
  }
  return "";
}

export function handleAccountSubmit(store: AppStore) {
  const editing = store.get().editingAccountId;
  const common = {
    action: "account-submit",
    emptiesForm: "newAccount" as const,
    clear: ["accountError"] as const,
    check: (state: AppState) => accountFormProblem(state, catalogMessages[languageNow(store)]),
    error: "accountError" as const,
    success: (accounts: Account[]) => ({ accounts, newAccount: emptyAccountForm, editingAccountId: null }),
  };
  if (editing !== null) {
    return run(store, {
      ...common,
      command: "update_account",
      args: ({ newAccount, sessionToken }) => ({
        input: { id: editing, name: newAccount.name, accountType: newAccount.accountType, description: newAccount.description },
        sessionToken,
      }),
    });
  }
  return run(store, {
    ...common,
    command: "create_account",
    args: ({ newAccount, sessionToken }) => ({
      input: {
        name: newAccount.name,
        accountType: newAccount.accountType,
        openingBalanceCents: parseOpeningBalanceCents(newAccount.openingBalance) ?? 0,
        description: newAccount.description,
      },
      sessionToken,
    }),
  });
}
