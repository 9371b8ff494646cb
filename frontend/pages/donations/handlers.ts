// The Donations page's handlers and the void dialog's.
import { emptyDonationForm, markUntouched } from "../../ground/constants";
import { formatDisplayDate } from "../../ground/dates";
import { centsToInputText } from "../../ground/money";
import { dateFormatOf, uiLanguageOf } from "../../ground/navigation";
import type { Donation } from "../../ground/types";
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import type { DonationLists } from "./commands";
import { donationInput, donationProblem } from "./derive";
import { voidDonationLabels } from "./labels";

const listsOf = ([donors, donations, weeklyBatches]: DonationLists) => ({ donors, donations, weeklyBatches });

export function handleDonationSubmit(store: AppStore) {
  const started = store.get();
  const language = uiLanguageOf(started.churchProfile);
  const dateFormat = dateFormatOf(started.churchProfile);
  const editing = started.editingDonationId;
  return run(store, {
    action: "donation-submit",
    emptiesForm: "newDonation",
    clear: ["donationError"],
    check: (state) => donationProblem(state.newDonation, dateFormat, language),
    command: editing === null ? "create_donation" : "update_donation",
    args: (state) => ({
      input: donationInput(state.newDonation, editing, dateFormat, language),
      sessionToken: state.sessionToken,
    }),
    error: "donationError",
    // The next donation starts with the same donor chosen, everything else at its default.
    success: (lists) => ({
      ...listsOf(lists),
      editingDonationId: null,
      newDonation: markUntouched({ ...emptyDonationForm(), donorId: store.get().newDonation.donorId }),
    }),
  });
}

export function handleDonationEditStart(store: AppStore, donation: Donation) {
  const state = store.get();
  store.patch({
    editingDonationId: donation.id,
    newDonation: {
      date: formatDisplayDate(donation.date, dateFormatOf(state.churchProfile), uiLanguageOf(state.churchProfile)),
      donorId: donation.donorId === null ? "" : String(donation.donorId),
      weeklyBatchId: donation.weeklyBatchId === null ? "" : String(donation.weeklyBatchId),
      amount: centsToInputText(donation.amountCents),
      fund: donation.fund,
      account: donation.account,
      reference: donation.reference,
    },
    activeSection: "Donations",
  });
}

export function handleDonationEditCancel(store: AppStore) {
  store.patch({ editingDonationId: null, newDonation: emptyDonationForm() });
}

export function handleDonationVoidOpen(store: AppStore, donation: Donation) {
  store.patch({ voidError: "", donationVoidReason: "", donationVoidTarget: donation });
}

export function handleDonationVoidCancel(store: AppStore) {
  store.patch({ donationVoidTarget: null, donationVoidReason: "", voidError: "" });
}

export function handleDonationVoidSubmit(store: AppStore) {
  const target = store.get().donationVoidTarget;
  if (target === null) return Promise.resolve(false);
  const language = uiLanguageOf(store.get().churchProfile);
  return run(store, {
    action: "donation-void",
    clear: ["voidError"],
    check: (state) => (state.donationVoidReason.trim() === "" ? voidDonationLabels[language].reasonRequired : ""),
    command: "void_donation",
    args: (state) => ({ input: { id: target.id, reason: state.donationVoidReason.trim() }, sessionToken: state.sessionToken }),
    error: "voidError",
    success: (lists) => {
      store.patch(listsOf(lists));
      if (store.get().editingDonationId === target.id) handleDonationEditCancel(store);
      return { donationVoidTarget: null, donationVoidReason: "", donationError: "" };
    },
  });
}
