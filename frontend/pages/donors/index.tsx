// The Donors section: the page fed from the root's state and wired to its handler.
import "../../kit/ledger.css";
import type { PageProps } from "../types";
import { DonorsPage } from "./DonorsPage";
import { handleDonorSubmit } from "./handlers";

export function DonorsRoute({ app }: PageProps) {
  const { state, store } = app;
  return (
    <DonorsPage
      language={app.language}
      donorError={state.donorError}
      donors={state.donors}
      donations={state.donations}
      selectedYear={state.selectedYear}
      newDonor={state.newDonor}
      onDonorChange={(newDonor) => store.patch({ newDonor })}
      onSubmit={() => void handleDonorSubmit(store)}
      onNavigate={app.frame.navigate}
      canEdit={app.canEdit}
    />
  );
}
