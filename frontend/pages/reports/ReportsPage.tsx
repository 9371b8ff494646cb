// The Reports page: the conference tab (the month's conference report, what
// was remitted and what is pending, the remittance form and the month's
// batches) and the board tab (the month's board report with the period
// tables). Each tab has its own report language, printed and exported in it.
// The tab, the two report languages and the tab being printed are the page's
// own and start afresh each time the section is shown.
import { useState } from "react";
import type { RemittanceForm, RemittanceLineForm } from "../../ground/constants";
import type {
  Account,
  ChurchProfile,
  ConferenceRemittance,
  ConferenceRemittanceBatch,
  ConferenceReport,
  Donation,
  Expense,
  Fund,
  InternalTransfer,
  Language,
  MonthlySummary,
} from "../../ground/types";
import type { PeriodBalanceRow } from "../../period/tables";
import type { SelectedMonth } from "../../state";
import { BoardTab } from "./BoardTab";
import { ConferenceTab } from "./ConferenceTab";
import { reportsLabels } from "./labels";
import "./reports.css";

export type ReportTab = "conference" | "board";

export interface ReportsPageProps {
  language: Language;
  dateFormat: string;
  selectedMonth: SelectedMonth;
  conferenceReport: ConferenceReport | null;
  conferenceReportError: string;
  monthlySummary: MonthlySummary | null;
  monthlySummaryError: string;
  churchProfile: ChurchProfile | null;
  funds: readonly Fund[];
  accounts: readonly Account[];
  donations: readonly Donation[];
  expenses: readonly Expense[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly ConferenceRemittance[];
  conferenceRemittanceBatches: readonly ConferenceRemittanceBatch[];
  newConferenceRemittance: RemittanceForm;
  conferenceRemittanceError: string;
  canCreateConferenceRemittance: boolean;
  isDateInClosedMonth: (date: string) => boolean;
  onConferenceRemittanceChange: (form: RemittanceForm) => void;
  onConferenceRemittanceLineChange: (index: number, changes: Partial<RemittanceLineForm>) => void;
  onAddConferenceRemittanceLine: () => void;
  onRemoveConferenceRemittanceLine: (index: number) => void;
  onCreateConferenceRemittance: () => void;
  onVoidConferenceRemittanceBatch: (batch: ConferenceRemittanceBatch) => void;
  onOpenMonthlyClose: (date: string) => void;
  onSelectedMonthChange: (month: SelectedMonth) => void;
  onLoadConferenceReport: () => void;
  onLoadMonthlySummary: () => void;
  onExportConferenceCsv: (language: Language) => void;
  onExportBoardCsv: (language: Language, fundRows: PeriodBalanceRow[], accountRows: PeriodBalanceRow[]) => void;
  /** Prints with the report print mode; `afterPrint` runs once the print is over. */
  onPrint: (afterPrint: () => void) => void;
  onNavigate: (section: string) => void;
}

export function ReportsPage(props: ReportsPageProps) {
  const labels = reportsLabels[props.language];
  const [tab, setTab] = useState<ReportTab>("conference");
  const [conferenceLanguage, setConferenceLanguage] = useState<Language>(props.language);
  const [boardLanguage, setBoardLanguage] = useState<Language>(props.language);
  const [printing, setPrinting] = useState<ReportTab | null>(null);

  // The shown report is marked for printing before the print starts.
  const print = (which: ReportTab) => {
    setPrinting(which);
    props.onPrint(() => setPrinting((current) => (current === which ? null : current)));
  };

  return (
    <div className="reports-page">
      <header className="panel-header no-print">
        <div>
          <p className="eyebrow">{labels.center}</p>
          <h2>{labels.title}</h2>
        </div>
      </header>
      <div className="report-tabs no-print" role="group" aria-label={labels.chooseReport}>
        {(["conference", "board"] as const).map((which) => (
          <button
            key={which}
            type="button"
            className={tab === which ? "report-tab active" : "report-tab"}
            aria-pressed={tab === which}
            onClick={() => setTab(which)}
          >
            {which === "conference" ? labels.viewConferenceReport : labels.viewBoardReport}
          </button>
        ))}
      </div>
      <div className="report-workspace single-report-workspace">
        {tab === "conference" ? (
          <ConferenceTab
            page={props}
            reportLanguage={conferenceLanguage}
            onReportLanguageChange={setConferenceLanguage}
            printing={printing === "conference"}
            onPrint={() => print("conference")}
          />
        ) : (
          <BoardTab
            page={props}
            reportLanguage={boardLanguage}
            onReportLanguageChange={setBoardLanguage}
            printing={printing === "board"}
            onPrint={() => print("board")}
          />
        )}
      </div>
    </div>
  );
}
