// The Donations section: the page and its void dialog, fed from the root's
// state and wired to their handlers.
import { useEffect } from "react";
import "../../kit/ledger.css";
import { refreshUntouchedDates } from "../../state/freshDates";
import type { PageProps } from "../types";
import { DonationsPage } from "./DonationsPage";
import {
  handleDonationEditCancel,
  handleDonationEditStart,
  handleDonationSubmit,
  handleDonationVoidCancel,
  handleDonationVoidOpen,
  handleDonationVoidSubmit,
} from "./handlers";
import { VoidDonationDialog } from "./VoidDonationDialog";

export function DonationsRoute({ app }: PageProps) {
  const { state, store, language, dateFormat } = app;
  // Opening the page brings an untouched form's date to today.
  useEffect(() => refreshUntouchedDates(store), [store]);
  return (
    <>
      {state.donationVoidTarget && (
        <VoidDonationDialog
          language={language}
          dateFormat={dateFormat}
          target={state.donationVoidTarget}
          reason={state.donationVoidReason}
          error={state.voidError}
          onReasonChange={(donationVoidReason) => store.patch({ donationVoidReason })}
          onCancel={() => handleDonationVoidCancel(store)}
          onSubmit={() => void handleDonationVoidSubmit(store)}
        />
      )}
      <DonationsPage
        language={language}
        dateFormat={dateFormat}
        donationError={state.donationError || state.voidError}
        donors={state.donors}
        donations={state.donations}
        newDonation={state.newDonation}
        editingDonationId={state.editingDonationId}
        onDonationChange={(newDonation) => store.patch({ newDonation })}
        onStartEdit={(donation) => handleDonationEditStart(store, donation)}
        onVoid={(donation) => handleDonationVoidOpen(store, donation)}
        onCancelEdit={() => handleDonationEditCancel(store)}
        isDateInClosedMonth={app.frame.isDateInClosedMonth}
        onOpenMonthlyClose={app.frame.openMonthlyCloseFor}
        funds={state.funds}
        accounts={state.accounts}
        weeklyBatches={state.weeklyBatches}
        expenses={state.expenses}
        internalTransfers={state.internalTransfers}
        conferenceRemittances={state.conferenceRemittances}
        onSubmit={() => void handleDonationSubmit(store)}
        canEdit={app.canEdit}
      />
    </>
  );
}
