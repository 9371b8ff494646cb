// The board report CSVs: the monthly one (in the report's language, with the
// period tables' balances) and the annual one (English labels).
import { formatDateTime, padTwo } from "../ground/dates";
import type { AnnualSummary, ChurchProfile, Language, MonthlySummary } from "../ground/types";
import { labelTable } from "../ground/labelTable";
import type { PeriodBalanceRow } from "../period/tables";
import { csvText, downloadTextFile, formatCentsPlain, saveCsvWithDialog, type CsvValue } from "./common";
import { periodCell, reportChurchName, reportCsvCommonLabels } from "./conferenceReport";

export const monthlyBoardCsvLabels = labelTable(
  {
    ...reportCsvCommonLabels.English,
    totalIncome: "Total income",
    totalExpenses: "Total expenses",
    netActivity: "Net activity",
    closeStatus: "Close status",
    closedAt: "Closed at",
    notClosed: "Not closed",
    postedDonations: "Posted donations",
    postedExpenses: "Posted expenses",
    incomeMinusExpenses: "Income minus expenses",
    fundBalance: "Fund balance",
    balanceFormula: "Beginning balance + income - outflows = ending balance",
    beginning: "Beginning",
    income: "Income",
    expenses: "Expenses / outflows",
    ending: "Ending",
    incomeByFund: "Income by fund / department",
    accountBalance: "Balance by account",
    closeNotes: "Close notes",
  },
  {
    ...reportCsvCommonLabels.Spanish,
    totalIncome: "Total de ingresos",
    totalExpenses: "Total de gastos",
    netActivity: "Actividad neta",
    closeStatus: "Estado de cierre",
    closedAt: "Cerrado el",
    notClosed: "No cerrado",
    postedDonations: "Donaciones registradas",
    postedExpenses: "Gastos registrados",
    incomeMinusExpenses: "Ingresos menos gastos",
    fundBalance: "Balance por fondo",
    balanceFormula: "Saldo inicial + ingresos - salidas = saldo final",
    beginning: "Saldo inicial",
    income: "Ingresos",
    expenses: "Gastos / salidas",
    ending: "Saldo final",
    incomeByFund: "Ingresos por fondo / departamento",
    accountBalance: "Balance por cuenta",
    closeNotes: "Notas del cierre",
  },
);

const statusWords: Readonly<Record<Language, Readonly<Record<string, string>>>> = {
  English: { closed: "closed", reopened: "reopened", open: "open" },
  Spanish: { closed: "cerrado", reopened: "reabierto", open: "abierto" },
};

/** A close status in a language; a status outside the three is written as stored. */
export function closeStatusLabel(status: string, language: Language): string {
  const word = statusWords[language][(status ?? "").toLowerCase()];
  return word ?? status;
}

export function monthlyBoardCsvText(
  summary: MonthlySummary,
  churchProfile: ChurchProfile | null | undefined,
  fundRows: readonly PeriodBalanceRow[] = [],
  accountRows: readonly PeriodBalanceRow[] = [],
  language: Language = "English",
  dateFormat: string = "Auto",
): string {
  const l = monthlyBoardCsvLabels[language];
  const plain = formatCentsPlain;
  const balanceRow = (section: string, row: PeriodBalanceRow): CsvValue[] => [
    section,
    row.name,
    plain(row.endingBalanceCents),
    `${l.beginning}: ${plain(row.beginningBalanceCents)} | ${l.income}: ${plain(row.incomeCents)} | ` +
      `${l.expenses}: ${plain(row.expenseCents)} | ${l.ending}: ${plain(row.endingBalanceCents)}`,
  ];
  // Without the page's account rows, the core's deposits by account stand in.
  const accounts: readonly PeriodBalanceRow[] =
    accountRows.length > 0
      ? accountRows
      : summary.byAccount.map((item) => ({
          name: item.name,
          beginningBalanceCents: 0,
          incomeCents: item.totalCents,
          expenseCents: 0,
          endingBalanceCents: item.totalCents,
        }));
  const rows: CsvValue[][] = [
    [l.section, l.name, l.amount, l.notes],
    [l.report, reportChurchName(churchProfile), "", periodCell(summary.year, summary.month)],
    [l.summary, l.totalIncome, plain(summary.totalIncomeCents), l.postedDonations],
    [l.summary, l.totalExpenses, plain(summary.totalExpenseCents), l.postedExpenses],
    [l.summary, l.netActivity, plain(summary.netCents), l.incomeMinusExpenses],
    [l.summary, l.closeStatus, "", closeStatusLabel(summary.closeStatus, language)],
    [l.summary, l.closedAt, "", summary.closedAt ? formatDateTime(summary.closedAt, dateFormat, language) : l.notClosed],
    [l.fundBalance, "", "", l.balanceFormula],
    ...fundRows.map((row) => balanceRow(l.fundBalance, row)),
    [l.incomeByFund, "", "", ""],
    ...summary.byFund.map((item) => [l.incomeByFund, item.name, plain(item.totalCents), ""]),
    [l.accountBalance, "", "", l.balanceFormula],
    ...accounts.map((row) => balanceRow(l.accountBalance, row)),
  ];
  if ((summary.closeNotes ?? "").trim() !== "") rows.push([l.notes, l.closeNotes, "", summary.closeNotes]);
  return csvText(rows, true);
}

/** The monthly board file's name: with the language suffix from the Reports page, without it from Monthly Close. */
export function monthlyBoardCsvFileName(year: number, month: number, language: Language | null): string {
  const period = `${year}-${padTwo(month)}`;
  if (language === null) return `monthly-board-report-${period}.csv`;
  return language === "Spanish" ? `reporte-junta-${period}-es.csv` : `monthly-board-report-${period}-en.csv`;
}

/**
 * Without a session token (the Monthly Close page) the file is a download and
 * nothing is recorded; with one (the Reports page) it goes through the save
 * dialog and the export is recorded.
 */
export async function exportMonthlyBoardCsv(
  summary: MonthlySummary,
  churchProfile: ChurchProfile | null | undefined,
  fundRows: readonly PeriodBalanceRow[] = [],
  accountRows: readonly PeriodBalanceRow[] = [],
  language: Language = "English",
  dateFormat: string = "Auto",
  sessionToken?: string,
): Promise<boolean> {
  const text = monthlyBoardCsvText(summary, churchProfile, fundRows, accountRows, language, dateFormat);
  if (!sessionToken) {
    downloadTextFile(monthlyBoardCsvFileName(summary.year, summary.month, null), text);
    return true;
  }
  return saveCsvWithDialog(monthlyBoardCsvFileName(summary.year, summary.month, language), text, sessionToken, {
    entityType: "monthly_board_report",
    entityId: summary.year * 100 + summary.month,
    summary: "Monthly board report CSV exported",
  });
}

/** The annual board file, English labels; the date format and language serve only the close time. */
export function annualBoardCsvText(
  summary: AnnualSummary,
  churchProfile: ChurchProfile | null | undefined,
  dateFormat: string = "Auto",
  language: Language = "English",
): string {
  const plain = formatCentsPlain;
  const section = (title: string, items: readonly { name: string; totalCents: number }[]): CsvValue[][] => [
    [title, "", "", ""],
    ...items.map((item) => [title, item.name, plain(item.totalCents), ""]),
  ];
  const rows: CsvValue[][] = [
    ["Section", "Name", "Amount", "Notes"],
    ["Report", reportChurchName(churchProfile), "", summary.year],
    ["Summary", "Total income", plain(summary.totalIncomeCents), "Posted donations"],
    ["Summary", "Total expenses", plain(summary.totalExpenseCents), "Posted expenses"],
    ["Summary", "Net activity", plain(summary.netCents), "Income minus expenses"],
    ["Summary", "Close status", "", summary.closeStatus],
    ["Summary", "Closed at", "", summary.closedAt ? formatDateTime(summary.closedAt, dateFormat, language) : "Not closed"],
    ...section("Net by month", summary.byMonth),
    ...section("Income by fund / department", summary.byFund),
    ...section("Deposits by account", summary.byAccount),
    ["Notes", "Annual close notes", "", summary.closeNotes ?? ""],
  ];
  return csvText(rows, false);
}

export function annualBoardCsvFileName(year: number): string {
  return `annual-board-report-${year}.csv`;
}

/** A download; nothing is recorded. */
export function exportAnnualBoardCsv(
  summary: AnnualSummary,
  churchProfile: ChurchProfile | null | undefined,
  dateFormat: string = "Auto",
  language: Language = "English",
): void {
  downloadTextFile(annualBoardCsvFileName(summary.year), annualBoardCsvText(summary, churchProfile, dateFormat, language));
}
