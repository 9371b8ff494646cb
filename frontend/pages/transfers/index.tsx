// The Internal Transfers section, fed from the root's state.
import { useEffect } from "react";
import { accountBalanceThrough, fundBalanceThrough } from "../../ground/balances";
import { parseDisplayDate } from "../../ground/dates";
import { refreshUntouchedDates } from "../../state/freshDates";
import type { PageProps } from "../types";
import { handleTransferEditCancel, handleTransferEditStart, handleTransferSubmit } from "./handlers";
import { InternalTransfersPage } from "./InternalTransfersPage";

export function InternalTransfersRoute({ app }: PageProps) {
  const { state, store, language, dateFormat } = app;
  // Opening the page brings an untouched form's date to today.
  useEffect(() => refreshUntouchedDates(store), [store]);
  const form = state.newTransfer;
  // Every held transfer counts, the one being corrected too.
  const lists = {
    throughDate: parseDisplayDate(form.date, dateFormat, language) ?? form.date,
    donations: state.donations,
    expenses: state.expenses,
    internalTransfers: state.internalTransfers,
    conferenceRemittances: state.conferenceRemittances,
  };
  return (
    <InternalTransfersPage
      language={language}
      dateFormat={dateFormat}
      transferError={state.transferError}
      transfers={state.internalTransfers}
      newTransfer={form}
      editingTransferId={state.editingTransferId}
      onTransferChange={(changes) => store.patch((now) => ({ newTransfer: { ...now.newTransfer, ...changes } }))}
      onStartEdit={(transfer) => handleTransferEditStart(store, transfer)}
      onCancelEdit={() => handleTransferEditCancel(store)}
      isDateInClosedMonth={app.frame.isDateInClosedMonth}
      onOpenMonthlyClose={app.frame.openMonthlyCloseFor}
      funds={state.funds}
      accounts={state.accounts}
      fundHint={fundBalanceThrough({ ...lists, fund: form.fromFund, funds: state.funds })}
      accountHint={accountBalanceThrough({ ...lists, account: form.fromAccount, accounts: state.accounts })}
      onSubmit={() => void handleTransferSubmit(store)}
      canEdit={app.canEdit}
    />
  );
}
