// The Internal Transfers page's handlers, as functions of the root's store.
import { emptyTransferForm } from "../../ground/constants";
import { formatDisplayDate, invalidDateMessage, parseDisplayDate } from "../../ground/dates";
import { centsToInputText, positiveAmountCents } from "../../ground/money";
import { dateFormatOf, uiLanguageOf } from "../../ground/navigation";
import type { InternalTransfer } from "../../ground/types";
import type { AppState, AppStore } from "../../state";
import { run } from "../../state/run";
import type { TransferInput } from "./commands";
import { internalTransfersLabels } from "./labels";
import { translateTransferError } from "./translate";

/** The form checked in order, every message in the interface language: the first fault, or the transfer to send. */
export function transferInput(state: AppState): { error: string } | { input: TransferInput } {
  const language = uiLanguageOf(state.churchProfile);
  const dateFormat = dateFormatOf(state.churchProfile);
  const labels = internalTransfersLabels[language];
  const form = state.newTransfer;
  const date = parseDisplayDate(form.date, dateFormat, language);
  if (date === null) return { error: invalidDateMessage(dateFormat, language) };
  const amountCents = positiveAmountCents(form.amount);
  if (amountCents === null) return { error: labels.amountInvalid };
  const { fromFund, toFund, fromAccount, toAccount, reference, notes } = form;
  if (fromFund === "" || toFund === "" || fromAccount === "" || toAccount === "") return { error: labels.namesRequired };
  if (fromFund === toFund && fromAccount === toAccount) return { error: labels.sameSides };
  const input: TransferInput = { date, fromFund, toFund, fromAccount, toAccount, amountCents, reference, notes };
  if (state.editingTransferId !== null) input.id = state.editingTransferId;
  return { input };
}

export function handleTransferSubmit(store: AppStore): Promise<boolean> {
  const state = store.get();
  const checked = transferInput(state);
  const language = uiLanguageOf(state.churchProfile);
  return run(store, {
    action: "transfer-submit",
    emptiesForm: "newTransfer",
    clear: ["transferError"],
    check: () => ("error" in checked ? checked.error : ""),
    command: state.editingTransferId !== null ? "update_internal_transfer" : "create_internal_transfer",
    // Built only when `check` passed, so the form was valid.
    args: (now) => ({ input: (checked as { input: TransferInput }).input, sessionToken: now.sessionToken }),
    error: "transferError",
    errorText: (text) => translateTransferError(text, language),
    success: (internalTransfers) => ({ internalTransfers, newTransfer: emptyTransferForm(), editingTransferId: null }),
  });
}

export function handleTransferEditStart(store: AppStore, transfer: InternalTransfer): void {
  const state = store.get();
  store.patch({
    transferError: "",
    editingTransferId: transfer.id,
    newTransfer: {
      date: formatDisplayDate(transfer.date, dateFormatOf(state.churchProfile), uiLanguageOf(state.churchProfile)),
      fromFund: transfer.fromFund,
      toFund: transfer.toFund,
      fromAccount: transfer.fromAccount,
      toAccount: transfer.toAccount,
      amount: centsToInputText(transfer.amountCents),
      reference: transfer.reference,
      notes: transfer.notes,
    },
  });
}

export function handleTransferEditCancel(store: AppStore): void {
  store.patch({ transferError: "", editingTransferId: null, newTransfer: emptyTransferForm() });
}
