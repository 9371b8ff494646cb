// The Reports and Annual Statements pages: the conference report and the statements.
import type { AnnualDonorStatement } from "../ground/types";
import type { ConferenceReport } from "../pages/remittances/commands";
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
