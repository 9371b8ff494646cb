// The Transactions section, fed from the lists of the client session.
import type { PageProps } from "../types";
import { TransactionsPage } from "./TransactionsPage";

export function TransactionsRoute({ app }: PageProps) {
  const { state } = app;
  return (
    <TransactionsPage
      language={app.language}
      dateFormat={app.dateFormat}
      donations={state.donations}
      expenses={state.expenses}
      internalTransfers={state.internalTransfers}
      conferenceRemittances={state.conferenceRemittances}
    />
  );
}
