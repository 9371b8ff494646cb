// The registered Reports page: fed from the root's state; the remittance
// handlers and the void dialog are the remittance module's, the monthly
// summary's load is the Monthly Close page's.
import { useEffect } from "react";
import { exportConferenceReportCsv, exportMonthlyBoardCsv } from "../../csv";
import { printWithMode } from "../../print/print";
import { loadMonthlySummary } from "../monthlyClose/handlers";
import {
  handleRemittanceLineAdd,
  handleRemittanceLineChange,
  handleRemittanceLineRemove,
  handleRemittanceSubmit,
  handleRemittanceVoidOpen,
  loadConferenceReport,
} from "../remittances/handlers";
import { RemittanceVoidDialogFor } from "../remittances/RemittanceVoidDialog";
import { refreshUntouchedDates } from "../../state/freshDates";
import type { PageProps } from "../types";
import { changeReportsMonth } from "./handlers";
import { ReportsPage } from "./ReportsPage";

export function ReportsRoute({ app }: PageProps) {
  const { state, store } = app;
  // Opening the page brings an untouched form's date to today.
  useEffect(() => refreshUntouchedDates(store), [store]);
  return (
    <>
      <ReportsPage
        language={app.language}
        dateFormat={app.dateFormat}
        selectedMonth={state.selectedMonth}
        conferenceReport={state.conferenceReport}
        conferenceReportError={state.conferenceReportError}
        monthlySummary={state.monthlySummary}
        monthlySummaryError={state.monthlySummaryError}
        churchProfile={state.churchProfile}
        funds={state.funds}
        accounts={state.accounts}
        donations={state.donations}
        expenses={state.expenses}
        internalTransfers={state.internalTransfers}
        conferenceRemittances={state.conferenceRemittances}
        conferenceRemittanceBatches={state.conferenceRemittanceBatches}
        newConferenceRemittance={state.newConferenceRemittance}
        conferenceRemittanceError={state.conferenceRemittanceError}
        canCreateConferenceRemittance={app.canEdit}
        isDateInClosedMonth={app.frame.isDateInClosedMonth}
        onConferenceRemittanceChange={(form) => store.patch({ newConferenceRemittance: form })}
        onConferenceRemittanceLineChange={(index, changes) => handleRemittanceLineChange(store, index, changes)}
        onAddConferenceRemittanceLine={() => handleRemittanceLineAdd(store)}
        onRemoveConferenceRemittanceLine={(index) => handleRemittanceLineRemove(store, index)}
        onCreateConferenceRemittance={() => void handleRemittanceSubmit(store)}
        onVoidConferenceRemittanceBatch={(batch) => handleRemittanceVoidOpen(store, batch)}
        onOpenMonthlyClose={app.frame.openMonthlyCloseFor}
        onSelectedMonthChange={(month) => changeReportsMonth(store, month)}
        onLoadConferenceReport={() => void loadConferenceReport(store)}
        onLoadMonthlySummary={() => void loadMonthlySummary(store)}
        onExportConferenceCsv={(language) => {
          const { conferenceReport, churchProfile, sessionToken } = store.get();
          if (conferenceReport) void exportConferenceReportCsv(conferenceReport, churchProfile, language, sessionToken);
        }}
        onExportBoardCsv={(language, fundRows, accountRows) => {
          const { monthlySummary, churchProfile, sessionToken } = store.get();
          if (monthlySummary) {
            void exportMonthlyBoardCsv(monthlySummary, churchProfile, fundRows, accountRows, language, app.dateFormat, sessionToken);
          }
        }}
        onPrint={(afterPrint) => void printWithMode("report", afterPrint)}
        onNavigate={app.frame.navigate}
      />
      <RemittanceVoidDialogFor app={app} />
    </>
  );
}
