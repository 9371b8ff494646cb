// The Reports and Annual Statements pages: the conference report and the statements.
import type { AnnualDonorStatement, ConferenceReport } from "../ground/types";
import { defineSlice } from "./slice";

export interface ReportsState {
  conferenceReport: ConferenceReport | null;
  conferenceReportError: string;
  statements: AnnualDonorStatement[];
  statementsError: string;
}

export const reportsSlice = defineSlice<ReportsState>(
  { conferenceReport: null, conferenceReportError: "", statements: [], statementsError: "" },
  ["conferenceReport", "conferenceReportError", "statements", "statementsError"],
);
