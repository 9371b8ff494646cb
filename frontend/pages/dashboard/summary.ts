// The Dashboard's four summary cards, from the held lists and the year chosen
// in the topbar. The held lists hold posted records only.
import { sharedLabel } from "../../ground/labels";
import { formatMoney } from "../../ground/money";
import { inYear } from "../../ground/navigation";
import type { Donation, Language } from "../../ground/types";

export interface SummaryCard {
  label: string;
  value: string;
  helper: string;
}

export interface SummarySource {
  donations: readonly Donation[];
  donors: readonly unknown[];
  expenses: readonly unknown[];
  selectedYear: number;
}

export function annualDonationsTotal(donations: readonly Donation[], year: number): number {
  const dated = inYear(year);
  let sum = 0;
  for (const donation of donations) if (dated(donation)) sum += donation.amountCents;
  return sum;
}

export function summaryCards(source: SummarySource, language: Language): SummaryCard[] {
  const label = (key: Parameters<typeof sharedLabel>[1]) => sharedLabel(language, key);
  return [
    {
      label: label("annualDonations"),
      value: formatMoney(annualDonationsTotal(source.donations, source.selectedYear)),
      helper: `${label("calendarYear")} ${source.selectedYear}`,
    },
    { label: label("recordedDonors"), value: String(source.donors.length), helper: label("activeDirectoryEntries") },
    { label: label("donationRecords"), value: String(source.donations.length), helper: label("postedIncome") },
    { label: label("expenseRecords"), value: String(source.expenses.length), helper: label("postedExpenses") },
  ];
}
