// The Weekly Batches page's handlers and its two dialogs'.
import { focusPageHeading } from "../../kit/arrival";
import { emptyWeeklyBatchForm } from "../../ground/constants";
import { dateFormatOf, uiLanguageOf } from "../../ground/navigation";
import type { WeeklyBatch } from "../../ground/types";
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";
import {
  countedCentsToSend,
  plainAmount,
  shownCloseError,
  shownReopenError,
  weeklyBatchInput,
} from "./derive";
import { weeklyCloseLabels, weeklyReopenLabels } from "./labels";

export function handleWeeklyBatchSubmit(store: AppStore) {
  const started = store.get();
  const language = uiLanguageOf(started.churchProfile);
  const dateFormat = dateFormatOf(started.churchProfile);
  const read = (state = store.get()) => weeklyBatchInput(state.newWeeklyBatch, dateFormat, language);
  return run(store, {
    action: "weekly-batch-submit",
    emptiesForm: "newWeeklyBatch",
    clear: ["weeklyBatchError"],
    check: (state) => {
      const result = read(state);
      return "problem" in result ? result.problem : "";
    },
    command: "create_weekly_batch",
    args: (state) => {
      const result = read(state);
      return { input: "input" in result ? result.input : state.newWeeklyBatch, sessionToken: state.sessionToken };
    },
    error: "weeklyBatchError",
    success: (weeklyBatches) => ({ weeklyBatches, newWeeklyBatch: emptyWeeklyBatchForm() }),
  });
}

export function handleWeeklyCloseOpen(store: AppStore, batch: WeeklyBatch) {
  store.patch({
    weeklyBatchError: "",
    weeklyCloseDialog: { batch, countedTotal: plainAmount(batch.totalCents), notes: "" },
  });
}

export function handleWeeklyCloseSubmit(store: AppStore) {
  const dialog = store.get().weeklyCloseDialog;
  if (dialog === null) {
    store.patch({ weeklyBatchError: "" });
    return Promise.resolve(false);
  }
  const language = uiLanguageOf(store.get().churchProfile);
  const labels = weeklyCloseLabels[language];
  return run(store, {
    action: "weekly-close",
    clear: ["weeklyBatchError"],
    check: (state) => {
      const open = state.weeklyCloseDialog ?? dialog;
      const counted = countedCentsToSend(open.countedTotal);
      if (counted === null) return labels.invalidCountedTotal;
      if (counted !== open.batch.totalCents && open.notes.trim() === "") return labels.noteRequired;
      return "";
    },
    command: "close_weekly_batch",
    args: (state) => {
      const open = state.weeklyCloseDialog ?? dialog;
      return {
        input: { id: open.batch.id, countedTotalCents: countedCentsToSend(open.countedTotal) ?? 0, notes: open.notes },
        sessionToken: state.sessionToken,
      };
    },
    error: "weeklyBatchError",
    errorText: (text) => shownCloseError(text, language),
    success: (weeklyBatches) => {
      focusPageHeading();
      return { weeklyBatches, weeklyCloseDialog: null };
    },
  });
}

export function handleWeeklyReopenOpen(store: AppStore, batch: WeeklyBatch) {
  store.patch({ weeklyBatchError: "", weeklyReopenDialog: { batch, reason: "" } });
}

export function handleWeeklyReopenSubmit(store: AppStore) {
  const dialog = store.get().weeklyReopenDialog;
  if (dialog === null) {
    store.patch({ weeklyBatchError: "" });
    return Promise.resolve(false);
  }
  const language = uiLanguageOf(store.get().churchProfile);
  return run(store, {
    action: "weekly-reopen",
    clear: ["weeklyBatchError"],
    check: (state) =>
      (state.weeklyReopenDialog ?? dialog).reason.trim() === "" ? weeklyReopenLabels[language].reasonRequired : "",
    command: "reopen_weekly_batch",
    args: (state) => ({
      input: { id: dialog.batch.id, reason: (state.weeklyReopenDialog ?? dialog).reason },
      sessionToken: state.sessionToken,
    }),
    error: "weeklyBatchError",
    errorText: (text) => shownReopenError(text, language),
    success: (weeklyBatches) => {
      focusPageHeading();
      return { weeklyBatches, weeklyReopenDialog: null };
    },
  });
}
