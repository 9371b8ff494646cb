// The Reports and Annual Statements pages: the conference report and the statements.
import type { ConferenceReport } from "../pages/remittances/commands";
import { defineSlice } from "./slice";

export interface ReportsState {
  conferenceReport: ConferenceReport | null;
  conferenceReportError: string;
  statements: unknown[];
  statementsError: string;
}

export const reportsSlice = defineSlice<ReportsState>(
  { conferenceReport: null, conferenceReportError: "", statements: [], statementsError: "" },
  ["statements", "statementsError"],
);
