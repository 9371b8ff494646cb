// The Monthly Close section: the page fed from the state, its period tables
// and review computed from the held lists (kept until a list or the month
// changes, so opening the page again does not walk every list), and its close and reopen dialogs.
import { useMemo } from "react";
import { formatMoney } from "../../ground/money";
import { exportMonthlyBoardCsv } from "../../csv";
import { keptAccountPeriodTable, keptFundPeriodTable, keptMonthlySmartReview } from "../../period/kept";
import { criticalReviewItems } from "../../period/review";
import { unassignedLabel } from "../../period/tables";
import { printReport, printWithMode } from "../../print/print";
import type { PageProps } from "../types";
import { PeriodDialogs } from "../../kit/close/CloseDialog";
import { dialogStatusText } from "../../kit/close/ClosePanels";
import {
  changeSelectedMonth,
  loadMonthlySummary,
  openMonthClose,
  openMonthReopen,
  shutMonthDialogs,
  submitMonthClose,
  submitMonthReopen,
} from "./handlers";
import { monthlyCloseDialogLabels, monthlyCloseLabels, uiMonthName } from "./labels";
import { MonthlyClosePage } from "./MonthlyClosePage";

export function MonthlyCloseRoute({ app }: PageProps) {
  const { state, store, language, dateFormat } = app;
  const { year, month } = state.selectedMonth;
  const { funds, accounts, weeklyBatches, donations, expenses, internalTransfers, conferenceRemittances } = state;
  const labels = monthlyCloseLabels[language];
  const unassigned = unassignedLabel(language);

  const fundRows = useMemo(
    () => keptFundPeriodTable({ funds, donations, expenses, internalTransfers, conferenceRemittances, year, month, unassigned }),
    [funds, donations, expenses, internalTransfers, conferenceRemittances, year, month, unassigned],
  );
  const accountRows = useMemo(
    () =>
      keptAccountPeriodTable({ accounts, donations, expenses, internalTransfers, conferenceRemittances, year, month, unassigned }),
    [accounts, donations, expenses, internalTransfers, conferenceRemittances, year, month, unassigned],
  );
  const reviewItems = useMemo(
    () =>
      keptMonthlySmartReview({
        year,
        month,
        funds,
        accounts,
        weeklyBatches,
        donations,
        expenses,
        internalTransfers,
        conferenceRemittances,
        labels,
      }),
    [year, month, funds, accounts, weeklyBatches, donations, expenses, internalTransfers, conferenceRemittances, labels],
  );
  const criticalItems = useMemo(() => criticalReviewItems(reviewItems, labels), [reviewItems, labels]);

  const summary = state.monthlySummary;
  const refresh = app.frame.refreshMonthlyCloseStatuses;

  return (
    <>
      <MonthlyClosePage
        language={language}
        dateFormat={dateFormat}
        selectedMonth={state.selectedMonth}
        onSelectedMonthChange={(selected) => changeSelectedMonth(store, selected)}
        summary={summary}
        error={state.monthlySummaryError}
        onLoadSummary={() => void loadMonthlySummary(store)}
        onCloseMonth={() => openMonthClose(store)}
        onReopenMonth={() => openMonthReopen(store)}
        onPrintChecklist={() => void printWithMode("monthly-checklist")}
        onPrintReport={() => void printReport()}
        onExportCsv={() => {
          const held = store.get().monthlySummary;
          if (held) void exportMonthlyBoardCsv(held, state.churchProfile, fundRows, accountRows, language, dateFormat);
        }}
        churchProfile={state.churchProfile}
        reviewItems={reviewItems}
        criticalItems={criticalItems}
        fundRows={fundRows}
        accountRows={accountRows}
        canClose={app.canEdit}
      />
      <PeriodDialogs
        kind="month"
        texts={monthlyCloseDialogLabels[language]}
        period={`${uiMonthName(month, language)} ${year}`}
        figures={summary}
        statusLine={`${monthlyCloseDialogLabels[language].currentStatus}${dialogStatusText(summary?.closeStatus ?? "", language)}`}
        closeNotes={state.monthlyCloseDialog?.notes ?? null}
        reopenReason={state.monthlyReopenDialog?.reason ?? null}
        error={state.monthlySummaryError}
        formatMoney={formatMoney}
        onCloseNotesChange={(notes) => store.patch({ monthlyCloseDialog: { notes } })}
        onReopenReasonChange={(reason) => store.patch({ monthlyReopenDialog: { reason } })}
        onCancel={() => shutMonthDialogs(store)}
        onSubmitClose={() => void submitMonthClose(store, language, refresh)}
        onSubmitReopen={() => void submitMonthReopen(store, language, refresh)}
      />
    </>
  );
}
