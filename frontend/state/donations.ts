// The Donors and Donations pages and the donation void dialog.
import { emptyDonationForm, emptyDonorForm, type DonationForm, type DonorForm } from "../ground/constants";
import type { Donation } from "../ground/types";
import { defineSlice } from "./slice";

export interface DonationsState {
  newDonor: DonorForm;
  donorError: string;
  newDonation: DonationForm;
  editingDonationId: number | null;
  donationError: string;
  donationVoidTarget: Donation | null;
  donationVoidReason: string;
  /** Shared by the donation and the expense void dialogs. */
  voidError: string;
}

export const donationsSlice = defineSlice<DonationsState>(
  {
    newDonor: emptyDonorForm,
    donorError: "",
    newDonation: emptyDonationForm(),
    editingDonationId: null,
    donationError: "",
    donationVoidTarget: null,
    donationVoidReason: "",
    voidError: "",
  },
  [
    "newDonor",
    "donorError",
    "newDonation",
    "editingDonationId",
    "donationError",
    "donationVoidTarget",
    "donationVoidReason",
    "voidError",
  ],
);
