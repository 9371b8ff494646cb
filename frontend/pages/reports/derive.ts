// What the Reports page works out from the held lists on every drawing: the
// month's remittances and batches, what was remitted and what is pending,
// and the remittance form's check total and choices.
import { isVoidedStatus } from "../../ground/balances";
import { formatMoney, parseAmountCents } from "../../ground/money";
import type { Account, ConferenceRemittance, ConferenceRemittanceBatch, Fund } from "../../ground/types";
import type { RemittanceForm } from "../../ground/constants";
import { monthWindow, type MonthWindow } from "../../period/tables";
import type { SelectedMonth } from "../../state";

const inWindow = (date: string, window: MonthWindow) => date >= window.start && date < window.nextStart;

/** The records of the month that are not voided, in list order (dates compared as text). */
export function ofMonth<R extends { date: string; status?: string }>(records: readonly R[], month: SelectedMonth): R[] {
  const window = monthWindow(month.year, month.month);
  return records.filter((record) => !isVoidedStatus(record) && inWindow(record.date, window));
}

/**
 * What was remitted in the month: the month's batches when there is one,
 * otherwise the month's single remittances (from before batches existed).
 */
export function remittedCents(
  month: SelectedMonth,
  remittances: readonly ConferenceRemittance[],
  batches: readonly ConferenceRemittanceBatch[],
): number {
  const monthBatches = ofMonth(batches, month);
  if (monthBatches.length > 0) return monthBatches.reduce((sum, batch) => sum + batch.totalCents, 0);
  return ofMonth(remittances, month).reduce((sum, remittance) => sum + remittance.amountCents, 0);
}

/** The report's total (0 without a report) less what was remitted; it may be negative. */
export function pendingCents(reportTotalCents: number | null | undefined, remitted: number): number {
  return (reportTotalCents ?? 0) - remitted;
}

/** The sum of the lines' amounts; a line that does not read counts 0. */
export function checkTotalCents(form: Pick<RemittanceForm, "lines">): number {
  return form.lines.reduce((sum, line) => sum + (parseAmountCents(line.amount) ?? 0), 0);
}

/** A typed amount shown as money when it reads, else kept as typed (on leaving the field). */
export function formatAmountInput(text: string): string {
  const cents = parseAmountCents(text);
  return cents === null ? text : formatMoney(cents);
}

const isActive = (record: { status: string }) => record.status.toLowerCase() === "active";

export function conferenceFundChoices(funds: readonly Fund[]): Fund[] {
  return funds.filter((fund) => isActive(fund) && fund.fundScope === "conference");
}

export function accountChoices(accounts: readonly Account[]): Account[] {
  return accounts.filter(isActive);
}
