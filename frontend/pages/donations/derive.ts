// What the Donations page works out from the held lists on every drawing:
// the balance hints of the chosen fund and account, the batch choices, the
// action offered on each row, and the checks and input of a save.
import type { DonationForm } from "../../ground/constants";
import { accountBalanceThrough, fundBalanceThrough } from "../../ground/balances";
import { invalidDateMessage, parseDisplayDate } from "../../ground/dates";
import { formatMoney, parseAmountCents, positiveAmountCents } from "../../ground/money";
import type {
  Account,
  ConferenceRemittance,
  Donation,
  Expense,
  Fund,
  InternalTransfer,
  WeeklyBatch,
} from "../../ground/types";
import type { DonationInput } from "./commands";

export interface HintLists {
  donations: readonly Donation[];
  funds: readonly Fund[];
  accounts: readonly Account[];
  expenses: readonly Expense[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly ConferenceRemittance[];
}

/** A balance now (through the typed date) and after the typed amount. */
export interface BalanceHint {
  current: number;
  after: number;
}

export interface DonationHints {
  fund: BalanceHint | null;
  account: BalanceHint | null;
}

/**
 * The hints count every held donation but the one being corrected, through
 * the typed date (the typed text itself when it reads as no date).
 */
export function donationHints(
  form: DonationForm,
  editingDonationId: number | null,
  lists: HintLists,
  dateFormat: string,
  language: string,
): DonationHints {
  const throughDate = parseDisplayDate(form.date, dateFormat, language) ?? form.date;
  const typedCents = parseAmountCents(form.amount) ?? 0;
  const donations =
    editingDonationId === null ? lists.donations : lists.donations.filter((donation) => donation.id !== editingDonationId);
  const movements = {
    throughDate,
    donations,
    expenses: lists.expenses,
    internalTransfers: lists.internalTransfers,
    conferenceRemittances: lists.conferenceRemittances,
  };
  const hint = (current: number | null): BalanceHint | null =>
    current === null ? null : { current, after: current + typedCents };
  return {
    fund: hint(fundBalanceThrough({ ...movements, fund: form.fund, funds: lists.funds })),
    account: hint(accountBalanceThrough({ ...movements, account: form.account, accounts: lists.accounts })),
  };
}

export function hintText(hint: BalanceHint, currentLabel: string, afterLabel: string): string {
  return `${currentLabel}: ${formatMoney(hint.current)} · ${afterLabel}: ${formatMoney(hint.after)}`;
}

/** A balance already below zero is flagged, whatever this donation adds. */
export function hintClass(hint: BalanceHint): string {
  return hint.current < 0 ? "danger-note" : "muted-note";
}

export const isClosedStatus = (status: string | null | undefined) => (status ?? "").toLowerCase() === "closed";

export interface BatchOption {
  batch: WeeklyBatch;
  closed: boolean;
}

/**
 * The open batches in list order; while a donation is corrected whose batch
 * is held but not open, that batch first (shown closed, not choosable).
 */
export function batchOptions(
  batches: readonly WeeklyBatch[],
  donations: readonly Donation[],
  editingDonationId: number | null,
): BatchOption[] {
  const open = batches.filter((batch) => !isClosedStatus(batch.status)).map((batch) => ({ batch, closed: false }));
  if (editingDonationId === null) return open;
  const corrected = donations.find((donation) => donation.id === editingDonationId);
  const batchId = corrected?.weeklyBatchId;
  if (batchId === null || batchId === undefined) return open;
  const held = batches.find((batch) => batch.id === batchId);
  if (!held || open.some((option) => option.batch.id === batchId)) return open;
  return [{ batch: held, closed: isClosedStatus(held.status) }, ...open];
}

export type DonationAction = "readOnly" | "closedMonth" | "closedBatch" | "editOrVoid";

/** What a row offers, decided in this order: the role, the month, the batch. */
export function donationAction(
  donation: Pick<Donation, "date" | "weeklyBatchId">,
  canEdit: boolean,
  isDateInClosedMonth: (date: string) => boolean,
  batches: readonly Pick<WeeklyBatch, "id" | "status">[],
): DonationAction {
  if (!canEdit) return "readOnly";
  if (isDateInClosedMonth(donation.date)) return "closedMonth";
  if (donation.weeklyBatchId !== null) {
    const batch = batches.find((held) => held.id === donation.weeklyBatchId);
    if (batch && isClosedStatus(batch.status)) return "closedBatch";
  }
  return "editOrVoid";
}

/** The save's checks in order; the first fault's text, or "" when the form may be sent. */
export function donationProblem(form: DonationForm, dateFormat: string, language: string): string {
  if (parseDisplayDate(form.date, dateFormat, language) === null) return invalidDateMessage(dateFormat, language);
  const donorId = Number(form.donorId);
  if (!Number.isFinite(donorId) || donorId === 0) return "Select a donor before saving a donation.";
  if (positiveAmountCents(form.amount) === null) return "Enter a valid amount greater than zero.";
  if (form.fund === "") return "Select a fund before saving a donation.";
  if (form.account === "") return "Select an account before saving a donation.";
  return "";
}

/** The donation object sent to the core, keys in the order it is sent. */
export function donationInput(
  form: DonationForm,
  editingDonationId: number | null,
  dateFormat: string,
  language: string,
): DonationInput {
  return {
    id: editingDonationId,
    date: parseDisplayDate(form.date, dateFormat, language) ?? form.date,
    donorId: Number(form.donorId),
    weeklyBatchId: form.weeklyBatchId === "" ? null : Number(form.weeklyBatchId),
    amount: form.amount,
    fund: form.fund,
    account: form.account,
    reference: form.reference,
    amountCents: positiveAmountCents(form.amount) ?? 0,
  };
}
