// The Weekly Batches page and its close and reopen dialogs.
import { emptyWeeklyBatchForm, type WeeklyBatchForm } from "../frame/constants";
import { defineSlice } from "./slice";

export interface BatchesState {
  newWeeklyBatch: WeeklyBatchForm;
  weeklyBatchError: string;
  weeklyCloseDialog: unknown;
  weeklyReopenDialog: unknown;
}

export const batchesSlice = defineSlice<BatchesState>(
  { newWeeklyBatch: emptyWeeklyBatchForm, weeklyBatchError: "", weeklyCloseDialog: null, weeklyReopenDialog: null },
  ["newWeeklyBatch"],
);
