// The conference report CSV: what the month's conference funds received, in
// the report's language, saved through the save dialog and recorded.
import { padTwo } from "../ground/dates";
import type { ChurchProfile, Language } from "../ground/types";
import { labelTable } from "../ground/labelTable";
import { csvText, formatCentsPlain, saveCsvWithDialog, type CsvValue } from "./common";

/** The figures of a conference report that the file carries. */
export interface ConferenceReportFigures {
  year: number;
  month: number;
  totalCents: number;
  byFund: readonly { name: string; totalCents: number }[];
}

/** The header and section words the conference and monthly board files share. */
export const reportCsvCommonLabels = labelTable(
  { section: "Section", name: "Name", amount: "Amount", notes: "Notes", report: "Report", summary: "Summary" },
  { section: "Sección", name: "Nombre", amount: "Cantidad", notes: "Notas", report: "Reporte", summary: "Resumen" },
);

const conferenceCsvLabels = labelTable(
  {
    ...reportCsvCommonLabels.English,
    totalToConference: "Total to conference",
    postedConferenceDonations: "Posted donations in conference-designated funds",
    funds: "Funds",
    conferenceFund: "Conference fund",
  },
  {
    ...reportCsvCommonLabels.Spanish,
    totalToConference: "Total a la conferencia",
    postedConferenceDonations: "Donaciones registradas en fondos destinados a la conferencia",
    funds: "Fondos",
    conferenceFund: "Fondo de conferencia",
  },
);

/** The church named on a report: "Pennaroy" without a profile; an empty name stays empty. */
export function reportChurchName(profile: ChurchProfile | null | undefined): string {
  return profile ? profile.churchName : "Pennaroy";
}

/** A month period as written in the report row: the month without a leading zero, "/", the year. */
export function periodCell(year: number, month: number): string {
  return `${month}/${year}`;
}

export function conferenceReportCsvText(
  report: ConferenceReportFigures,
  churchProfile: ChurchProfile | null | undefined,
  language: Language,
): string {
  const l = conferenceCsvLabels[language];
  const rows: CsvValue[][] = [
    [l.section, l.name, l.amount, l.notes],
    [l.report, reportChurchName(churchProfile), "", periodCell(report.year, report.month)],
    [l.summary, l.totalToConference, formatCentsPlain(report.totalCents), l.postedConferenceDonations],
    [l.funds, "", "", ""],
    ...report.byFund.map((line) => [l.conferenceFund, line.name, formatCentsPlain(line.totalCents), ""]),
  ];
  return csvText(rows, true);
}

export function conferenceReportCsvFileName(year: number, month: number, language: Language): string {
  const period = `${year}-${padTwo(month)}`;
  return language === "Spanish" ? `reporte-conferencia-${period}-es.csv` : `conference-report-${period}-en.csv`;
}

/** Offers the file in the save dialog; the core writes it and records the export. */
export function exportConferenceReportCsv(
  report: ConferenceReportFigures,
  churchProfile: ChurchProfile | null | undefined,
  language: Language,
  sessionToken: string,
): Promise<boolean> {
  return saveCsvWithDialog(
    conferenceReportCsvFileName(report.year, report.month, language),
    conferenceReportCsvText(report, churchProfile, language),
    sessionToken,
    { entityType: "conference_report", entityId: report.year * 100 + report.month, summary: "Conference report CSV exported" },
  );
}
