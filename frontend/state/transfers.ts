// The Internal Transfers page. Its form survives a sign-out.
import { emptyTransferForm, type TransferForm } from "../ground/constants";
import { defineSlice } from "./slice";

export interface TransfersState {
  newTransfer: TransferForm;
  editingTransferId: number | null;
  transferError: string;
}

export const transfersSlice = defineSlice<TransfersState>(
  { newTransfer: emptyTransferForm(), editingTransferId: null, transferError: "" },
  ["newTransfer", "editingTransferId", "transferError"],
);
