// The Weekly Batches page and its close and reopen dialogs.
import { emptyWeeklyBatchForm, type WeeklyBatchForm } from "../ground/constants";
import type { WeeklyBatch } from "../ground/types";
import { defineSlice } from "./slice";

/** The open close dialog: the batch as held when it opened, and what is typed. */
export interface WeeklyCloseDialog {
  batch: WeeklyBatch;
  countedTotal: string;
  notes: string;
}

export interface WeeklyReopenDialog {
  batch: WeeklyBatch;
  reason: string;
}

export interface BatchesState {
  newWeeklyBatch: WeeklyBatchForm;
  weeklyBatchError: string;
  weeklyCloseDialog: WeeklyCloseDialog | null;
  weeklyReopenDialog: WeeklyReopenDialog | null;
}

export const batchesSlice = defineSlice<BatchesState>(
  { newWeeklyBatch: emptyWeeklyBatchForm(), weeklyBatchError: "", weeklyCloseDialog: null, weeklyReopenDialog: null },
  ["newWeeklyBatch", "weeklyBatchError", "weeklyCloseDialog", "weeklyReopenDialog"],
);
