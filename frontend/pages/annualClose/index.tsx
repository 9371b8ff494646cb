// The Annual Close section: the page fed from the state and the core's
// summary, with its close and reopen dialogs.
import { useMemo } from "react";
import { exportAnnualBoardCsv } from "../../csv";
import { formatMoney } from "../../ground/money";
import { printReport, printWithMode } from "../../print/print";
import { PeriodDialogs } from "../../kit/close/CloseDialog";
import { dialogStatusText } from "../../kit/close/ClosePanels";
import type { PageProps } from "../types";
import { AnnualClosePage } from "./AnnualClosePage";
import {
  annualBlockers,
  changeSelectedYear,
  loadAnnualSummary,
  openYearClose,
  openYearReopen,
  shutYearDialogs,
  submitYearClose,
  submitYearReopen,
} from "./handlers";
import { annualCloseDialogLabels, annualCloseLabels } from "./labels";

export function AnnualCloseRoute({ app }: PageProps) {
  const { state, store, language, dateFormat } = app;
  const summary = state.annualSummary;
  const labels = annualCloseLabels[language];
  const blockers = useMemo(() => annualBlockers(summary, labels), [summary, labels]);
  const texts = annualCloseDialogLabels[language];

  return (
    <>
      <AnnualClosePage
        language={language}
        dateFormat={dateFormat}
        selectedYear={state.selectedYear}
        onSelectedYearChange={(year) => changeSelectedYear(store, year)}
        summary={summary}
        error={state.annualSummaryError}
        blockers={blockers}
        onLoadSummary={() => void loadAnnualSummary(store)}
        onCloseYear={() => openYearClose(store)}
        onReopenYear={() => openYearReopen(store)}
        onPrintChecklist={() => void printWithMode("annual-checklist")}
        onPrintReport={() => void printReport()}
        onExportCsv={() => {
          const held = store.get().annualSummary;
          if (held) exportAnnualBoardCsv(held, state.churchProfile, dateFormat, language);
        }}
        churchProfile={state.churchProfile}
        canClose={app.canEdit}
      />
      <PeriodDialogs
        kind="year"
        texts={texts}
        period={String(state.selectedYear)}
        figures={summary}
        statusLine={`${texts.currentStatus}${dialogStatusText(summary?.closeStatus ?? "", language)}`}
        closeNotes={state.annualCloseDialog?.notes ?? null}
        reopenReason={state.annualReopenDialog?.reason ?? null}
        error={state.annualSummaryError}
        formatMoney={formatMoney}
        onCloseNotesChange={(notes) => store.patch({ annualCloseDialog: { notes } })}
        onReopenReasonChange={(reason) => store.patch({ annualReopenDialog: { reason } })}
        onCancel={() => shutYearDialogs(store)}
        onSubmitClose={() => void submitYearClose(store, language)}
        onSubmitReopen={() => void submitYearReopen(store, language)}
      />
    </>
  );
}
