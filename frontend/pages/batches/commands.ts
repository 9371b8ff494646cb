// The commands of the Weekly Batches page.
import type { SessionArgs } from "../../commands";
import type { WeeklyBatchForm } from "../../ground/constants";
import type { WeeklyBatch } from "../../ground/types";

export interface CloseWeeklyBatchInput {
  id: number | null;
  countedTotalCents: number;
  notes: string;
}

export interface ReopenWeeklyBatchInput {
  id: number | null;
  reason: string;
}

type BatchCommand<I> = { args: SessionArgs & { input: I }; answer: WeeklyBatch[] };

declare module "../../commands" {
  interface Commands {
    create_weekly_batch: BatchCommand<WeeklyBatchForm>;
    close_weekly_batch: BatchCommand<CloseWeeklyBatchInput>;
    reopen_weekly_batch: BatchCommand<ReopenWeeklyBatchInput>;
  }
}
