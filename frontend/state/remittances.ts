// Conference remittances: the batch form and the void dialog.
import { emptyRemittanceForm, type RemittanceForm } from "../frame/constants";
import { defineSlice } from "./slice";

export interface RemittancesState {
  newConferenceRemittance: RemittanceForm;
  conferenceRemittanceError: string;
  remittanceVoidDialog: unknown;
}

export const remittancesSlice = defineSlice<RemittancesState>(
  { newConferenceRemittance: emptyRemittanceForm, conferenceRemittanceError: "", remittanceVoidDialog: null },
  [],
);
