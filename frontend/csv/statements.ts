// The annual donor statement CSVs, detail and summary: English labels, no
// final line feed, handed to the web view as downloads.
import { formatDisplayDate } from "../ground/dates";
import type { AnnualDonorStatement, Language } from "../ground/types";
import { csvText, downloadTextFile, formatCentsPlain, type CsvValue } from "./common";

export function statementDetailCsvText(
  statements: readonly AnnualDonorStatement[],
  dateFormat: string,
  letterLanguage: Language,
): string {
  const rows: CsvValue[][] = [
    ["Year", "Donor", "Donor Email", "Donor Phone", "Donation Date", "Fund / Department", "Reference", "Amount"],
  ];
  for (const statement of statements) {
    for (const donation of statement.donations) {
      rows.push([
        statement.year,
        statement.donorName,
        statement.donorEmail,
        statement.donorPhone,
        formatDisplayDate(donation.date, dateFormat, letterLanguage),
        donation.fund,
        donation.reference,
        formatCentsPlain(donation.amountCents),
      ]);
    }
  }
  return csvText(rows, false);
}

export function statementSummaryCsvText(statements: readonly AnnualDonorStatement[]): string {
  const rows: CsvValue[][] = [
    ["Year", "Donor", "Donor Email", "Donor Phone", "Donation Count", "Annual Total"],
    ...statements.map((statement) => [
      statement.year,
      statement.donorName,
      statement.donorEmail,
      statement.donorPhone,
      statement.donations.length,
      formatCentsPlain(statement.totalCents),
    ]),
  ];
  return csvText(rows, false);
}

/** Named by the statement filter's year at the time of the export; the rows keep the statements' own year. */
export function exportStatementDetailCsv(
  statements: readonly AnnualDonorStatement[],
  year: number,
  dateFormat: string,
  letterLanguage: Language,
): void {
  downloadTextFile(`annual-donor-statements-${year}.csv`, statementDetailCsvText(statements, dateFormat, letterLanguage));
}

export function exportStatementSummaryCsv(statements: readonly AnnualDonorStatement[], year: number): void {
  downloadTextFile(`annual-donor-statements-summary-${year}.csv`, statementSummaryCsvText(statements));
}
