// Conference remittances: the batch form and the void dialog.
import { emptyRemittanceForm, type RemittanceForm } from "../ground/constants";
import type { ConferenceRemittanceBatch } from "../ground/types";
import { defineSlice } from "./slice";

/** The batch being voided and the reason as typed. */
export interface RemittanceVoidDialog {
  batch: ConferenceRemittanceBatch;
  reason: string;
}

export interface RemittancesState {
  newConferenceRemittance: RemittanceForm;
  conferenceRemittanceError: string;
  remittanceVoidDialog: RemittanceVoidDialog | null;
}

export const remittancesSlice = defineSlice<RemittancesState>(
  { newConferenceRemittance: emptyRemittanceForm(), conferenceRemittanceError: "", remittanceVoidDialog: null },
  ["newConferenceRemittance", "conferenceRemittanceError", "remittanceVoidDialog"],
);
