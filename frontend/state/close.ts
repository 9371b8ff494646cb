// The Monthly Close and Annual Close pages: their summaries and dialogs.
import { defineSlice } from "./slice";

export interface CloseState {
  monthlySummary: unknown;
  monthlySummaryError: string;
  annualSummary: unknown;
  annualSummaryError: string;
  monthlyCloseDialog: unknown;
  monthlyReopenDialog: unknown;
  annualCloseDialog: unknown;
  annualReopenDialog: unknown;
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
  ["monthlySummary"],
);
