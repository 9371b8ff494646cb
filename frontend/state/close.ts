// The Monthly Close and Annual Close pages: their summaries and dialogs.
import type { AnnualSummary, MonthlySummary } from "../ground/types";
import { defineSlice } from "./slice";

/** The close dialog's notes as typed. */
export interface CloseDialog {
  notes: string;
}

/** The reopen dialog's reason as typed. */
export interface ReopenDialog {
  reason: string;
}

export interface CloseState {
  monthlySummary: MonthlySummary | null;
  monthlySummaryError: string;
  annualSummary: AnnualSummary | null;
  annualSummaryError: string;
  monthlyCloseDialog: CloseDialog | null;
  monthlyReopenDialog: ReopenDialog | null;
  annualCloseDialog: CloseDialog | null;
  annualReopenDialog: ReopenDialog | null;
}

export const closeSlice = defineSlice<CloseState>(
  {
    monthlySummary: null,
    monthlySummaryError: "",
    annualSummary: null,
    annualSummaryError: "",
    monthlyCloseDialog: null,
    monthlyReopenDialog: null,
    annualCloseDialog: null,
    annualReopenDialog: null,
  },
  // Everything one user loaded or typed goes: the next user must not see it.
  [
    "monthlySummary",
    "monthlySummaryError",
    "annualSummary",
    "annualSummaryError",
    "monthlyCloseDialog",
    "monthlyReopenDialog",
    "annualCloseDialog",
    "annualReopenDialog",
  ],
);
