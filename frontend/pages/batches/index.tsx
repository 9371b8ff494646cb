// The Weekly Batches section: the page and its close and reopen dialogs, fed
// from the root's state and wired to their handlers.
import { useEffect } from "react";
import "../../kit/ledger.css";
import { refreshUntouchedDates } from "../../state/freshDates";
import type { PageProps } from "../types";
import { WeeklyCloseDialogView, WeeklyReopenDialogView } from "./BatchDialogs";
import {
  handleWeeklyBatchSubmit,
  handleWeeklyCloseOpen,
  handleWeeklyCloseSubmit,
  handleWeeklyReopenOpen,
  handleWeeklyReopenSubmit,
} from "./handlers";
import { WeeklyBatchesPage } from "./WeeklyBatchesPage";

export function WeeklyBatchesRoute({ app }: PageProps) {
  const { state, store, language } = app;
  // Opening the page brings an untouched form's date to today.
  useEffect(() => refreshUntouchedDates(store), [store]);
  return (
    <>
      <WeeklyBatchesPage
        language={language}
        dateFormat={app.dateFormat}
        weeklyBatchError={state.weeklyBatchError}
        weeklyBatches={state.weeklyBatches}
        newWeeklyBatch={state.newWeeklyBatch}
        onWeeklyBatchChange={(newWeeklyBatch) => store.patch({ newWeeklyBatch })}
        onSubmit={() => void handleWeeklyBatchSubmit(store)}
        onCloseBatch={(batch) => handleWeeklyCloseOpen(store, batch)}
        onReopenBatch={(batch) => handleWeeklyReopenOpen(store, batch)}
        canEdit={app.canEdit}
      />
      {state.weeklyCloseDialog && (
        <WeeklyCloseDialogView
          language={language}
          dialog={state.weeklyCloseDialog}
          error={state.weeklyBatchError}
          onChange={(weeklyCloseDialog) => store.patch({ weeklyCloseDialog })}
          onCancel={() => store.patch({ weeklyCloseDialog: null, weeklyBatchError: "" })}
          onSubmit={() => void handleWeeklyCloseSubmit(store)}
        />
      )}
      {state.weeklyReopenDialog && (
        <WeeklyReopenDialogView
          language={language}
          dialog={state.weeklyReopenDialog}
          error={state.weeklyBatchError}
          onChange={(weeklyReopenDialog) => store.patch({ weeklyReopenDialog })}
          onCancel={() => store.patch({ weeklyReopenDialog: null, weeklyBatchError: "" })}
          onSubmit={() => void handleWeeklyReopenSubmit(store)}
        />
      )}
    </>
  );
}
