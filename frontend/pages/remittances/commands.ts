// The conference report and remittance batch commands, added to the typed
// command map (commands.ts).
import type { SessionArgs } from "../../commands";
import type { ConferenceRemittance, ConferenceRemittanceBatch, ConferenceReport } from "../../ground/types";
import type { SelectedMonth } from "../../state/screen";

export interface RemittanceBatchLineInput {
  fund: string;
  amountCents: number;
  notes: string;
}

export interface RemittanceBatchInput {
  date: string;
  account: string;
  recipient: string;
  reference: string;
  notes: string;
  lines: RemittanceBatchLineInput[];
}

export interface RemittanceVoidInput {
  id: number | null;
  reason: string;
}

/** Both lists, answered by a create and by a void. */
export type RemittanceLists = [ConferenceRemittance[], ConferenceRemittanceBatch[]];

declare module "../../commands" {
  interface Commands {
    get_conference_report: { args: SessionArgs & { input: SelectedMonth }; answer: ConferenceReport };
    create_conference_remittance_batch: { args: SessionArgs & { input: RemittanceBatchInput }; answer: RemittanceLists };
    void_conference_remittance_batch: { args: SessionArgs & { input: RemittanceVoidInput }; answer: RemittanceLists };
  }
}
