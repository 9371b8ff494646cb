// The Accounts section: the page fed from the root's state and wired to its handlers.
import "../../kit/ledger.css";
import type { PageProps } from "../types";
import { AccountsPage } from "./AccountsPage";
import {
  handleAccountArchiveToggle,
  handleAccountEditCancel,
  handleAccountEditStart,
  handleAccountSubmit,
} from "./handlers";

export function AccountsRoute({ app }: PageProps) {
  const { state, store } = app;
  return (
    <AccountsPage
      language={app.language}
      canEdit={app.canEdit}
      accountError={state.accountError}
      accounts={state.accounts}
      newAccount={state.newAccount}
      editingAccountId={state.editingAccountId}
      onAccountChange={(newAccount) => store.patch({ newAccount })}
      onStartEdit={(account) => handleAccountEditStart(store, account)}
      onCancelEdit={() => handleAccountEditCancel(store)}
      onArchiveToggle={(account) => void handleAccountArchiveToggle(store, account)}
      onSubmit={() => void handleAccountSubmit(store)}
    />
  );
}
