// Which screen and section are shown, and the period the close, report and
// statement pages look at.
import { currentMonth, currentYear } from "../ground/constants";
import type { Language } from "../ground/types";
import { defineSlice } from "./slice";

export type AppScreen = "loading" | "legal" | "setup" | "login" | "dashboard";

export interface SelectedMonth {
  year: number;
  month: number;
}

export interface StatementFilters {
  year: number;
  language: Language;
  donorId: string;
}

export interface ScreenState {
  appScreen: AppScreen;
  activeSection: string;
  selectedMonth: SelectedMonth;
  selectedYear: number;
  statementFilters: StatementFilters;
}

export const screenSlice = defineSlice<ScreenState>(
  {
    appScreen: "loading",
    activeSection: "Dashboard",
    selectedMonth: { year: currentYear, month: currentMonth },
    selectedYear: currentYear,
    statementFilters: { year: currentYear, language: "English", donorId: "" },
  },
  // A sign-out also moves appScreen to "login" (not back to "loading").
  ["activeSection"],
);
