// The Funds section: the page fed from the root's state and wired to its handlers.
import "../../kit/ledger.css";
import type { PageProps } from "../types";
import { FundsPage } from "./FundsPage";
import {
  handleFundArchiveToggle,
  handleFundEditCancel,
  handleFundEditStart,
  handleFundScopeChange,
  handleFundSubmit,
} from "./handlers";

export function FundsRoute({ app }: PageProps) {
  const { state, store } = app;
  return (
    <FundsPage
      language={app.language}
      canEdit={app.canEdit}
      fundError={state.fundError}
      funds={state.funds}
      newFund={state.newFund}
      editingFundId={state.editingFundId}
      onFundChange={(newFund) => store.patch({ newFund })}
      onUpdateFundScope={(fund, scope) => void handleFundScopeChange(store, fund, scope)}
      onStartEdit={(fund) => handleFundEditStart(store, fund)}
      onCancelEdit={() => handleFundEditCancel(store)}
      onArchiveToggle={(fund) => void handleFundArchiveToggle(store, fund)}
      onSubmit={() => void handleFundSubmit(store)}
    />
  );
}
