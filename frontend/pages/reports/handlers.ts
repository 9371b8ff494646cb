// The Reports page's own handler: a new month drops the figures of the old one.
import type { AppStore, SelectedMonth } from "../../state";

/**
 * Sets the month of the Reports and Monthly Close pages and clears the loaded
 * conference report and monthly summary with their errors, so no page offers
 * one month's totals under another month's name (Monthly Close would
 * otherwise close the new month with the old month's figures shown).
 */
export function changeReportsMonth(store: AppStore, selectedMonth: SelectedMonth): void {
  store.patch({
    selectedMonth,
    conferenceReport: null,
    conferenceReportError: "",
    monthlySummary: null,
    monthlySummaryError: "",
  });
}
