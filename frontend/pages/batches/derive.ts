// The Weekly Batches page's pure parts: the batch form's input, the counted
// total read from its field, the cells of a row and the core texts shown in
// Spanish.
import type { WeeklyBatchForm } from "../../ground/constants";
import { coreTexts, exactRule, translateCoreText } from "../../ground/coreTexts";
import { defaultWeekTitle, invalidDateMessage, parseDisplayDate } from "../../ground/dates";
import { largestAmountCents, typedDollars } from "../../ground/money";
import type { Language } from "../../ground/types";

/** The form as sent, or the date message when a date does not read. */
export function weeklyBatchInput(
  form: WeeklyBatchForm,
  dateFormat: string,
  language: Language,
): { input: WeeklyBatchForm } | { problem: string } {
  const start = parseDisplayDate(form.weekStartDate, dateFormat, language);
  const end = parseDisplayDate(form.weekEndDate, dateFormat, language);
  const depositBlank = form.depositDate.trim() === "";
  const deposit = depositBlank ? "" : parseDisplayDate(form.depositDate, dateFormat, language);
  if (start === null || end === null || deposit === null) return { problem: invalidDateMessage(dateFormat, language) };
  const title = form.title.trim();
  return {
    input: {
      ...form,
      title: title === "" ? defaultWeekTitle(start, language, dateFormat) : title,
      weekStartDate: start,
      weekEndDate: end,
      depositDate: deposit,
    },
  };
}

/**
 * The counted total typed, as a number of dollars: "$" and blanks dropped, commas
 * only as thousands separators; an empty text is zero.
 */
export function countedNumber(text: string): number {
  return typedDollars(text);
}

/** The counted cents the dialog shows while typing: 0 for a text that is no number. */
export function shownCountedCents(text: string): number {
  const value = countedNumber(text);
  return Number.isFinite(value) ? Math.round(value * 100) : 0;
}

/** The counted cents to send, or nothing for a text that is no amount or below zero. */
export function countedCentsToSend(text: string): number | null {
  const value = countedNumber(text);
  if (!Number.isFinite(value) || value < 0) return null;
  const cents = Math.round(value * 100);
  return cents > largestAmountCents ? null : cents;
}

/** The registered total as plain text with two decimals, as the close dialog starts. */
export function plainAmount(cents: number): string {
  return (cents / 100).toFixed(2);
}

export function statusLabel(status: string, language: Language): string {
  if (language !== "Spanish") return status;
  if (status === "closed") return "cerrado";
  if (status === "open") return "abierto";
  return status;
}

// The core's texts this page shows in Spanish: one on the close path, three on the reopen path.
const closeRules = [
  exactRule(
    coreTexts.closingNoteRequired,
    "Cuando el total contado no coincide con el total registrado, escribe una nota explicando la diferencia.",
  ),
];

const reopenRules = [
  exactRule(coreTexts.batchReopenReasonRequired, "Escribe una razón para reabrir este lote semanal."),
  exactRule(coreTexts.onlyClosedBatchesReopen, "Solo se pueden reabrir lotes semanales que estén cerrados."),
  exactRule(coreTexts.weeklyBatchNotFound, "No se encontró el lote semanal."),
];

/** A core refusal as this page shows it: the known texts in Spanish, everything else as received. */
export function shownCloseError(text: string, language: Language): string {
  return translateCoreText(text, language, closeRules);
}

export function shownReopenError(text: string, language: Language): string {
  return translateCoreText(text, language, reopenRules);
}
