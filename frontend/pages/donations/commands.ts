// The commands of the Donations page and the void dialog.
import type { SessionArgs } from "../../commands";
import type { Donation, Donor, WeeklyBatch } from "../../ground/types";

export interface DonationInput {
  id: number | null;
  date: string;
  donorId: number;
  weeklyBatchId: number | null;
  amount: string;
  fund: string;
  account: string;
  reference: string;
  amountCents: number;
}

export interface VoidDonationInput {
  id: number | null;
  reason: string;
}

/** The three lists a donation change answers, reloaded after it. */
export type DonationLists = [Donor[], Donation[], WeeklyBatch[]];

type DonationCommand<I> = { args: SessionArgs & { input: I }; answer: DonationLists };

declare module "../../commands" {
  interface Commands {
    create_donation: DonationCommand<DonationInput>;
    update_donation: DonationCommand<DonationInput>;
    void_donation: DonationCommand<VoidDonationInput>;
  }
}
