// The internal transfer commands, added to the typed command map (commands.ts).
import type { SessionArgs } from "../../commands";
import type { InternalTransfer } from "../../ground/types";

/** A transfer as sent; a correction adds its `id` last. */
export interface TransferInput {
  date: string;
  fromFund: string;
  toFund: string;
  fromAccount: string;
  toAccount: string;
  amountCents: number;
  reference: string;
  notes: string;
  id?: number | null;
}

declare module "../../commands" {
  interface Commands {
    create_internal_transfer: { args: SessionArgs & { input: TransferInput }; answer: InternalTransfer[] };
    update_internal_transfer: { args: SessionArgs & { input: TransferInput }; answer: InternalTransfer[] };
  }
}
