// The layout both close pages share: the main panel (header and its four
// buttons, the period fields, the read-only note, the error line, the review,
// the printable checklist, then the summary or the empty state) beside the
// board report panel (its printable report and the export and print buttons).
import { useState, type ReactNode } from "react";
import { formatMoney } from "../../ground/money";
import type { Language } from "../../ground/types";
import { ErrorLine } from "../fields";
import { langAttribute } from "../../ground/labelTable";
import { Checklist, ReportTotals, SummaryCard } from "./ClosePanels";

/** The year field keeps what is typed while it reads as the year held. */
export function useYearText(year: number): [string, (text: string) => string] {
  const [draft, setDraft] = useState(String(year));
  const shown = Number(draft) === year || (Number.isNaN(year) && Number.isNaN(Number(draft))) ? draft : String(year);
  return [shown, (text: string) => (setDraft(text), text)];
}

export interface CloseButton {
  label: string;
  onClick: () => void;
  enabled: boolean;
  primary?: boolean;
}

export interface ClosePageLayoutProps {
  language: Language;
  /** "monthly" or "annual": names the page and its headings. */
  kind: string;
  eyebrow: string;
  title: string;
  buttons: readonly CloseButton[];
  fields: ReactNode;
  readOnlyNote: string | null;
  error: string;
  review: ReactNode;
  checklist: { eyebrow: string; title: string; steps: readonly string[] };
  hasSummary: boolean;
  /** The four summary cards: title, value, note. */
  cards: readonly [string, string, string][];
  tables: ReactNode;
  empty: { eyebrow: string; title: string; text: string };
  board: {
    eyebrow: string;
    title: string;
    letterhead: ReactNode;
    sentence: string;
    totals: readonly [string, string][];
    body: ReactNode;
    notesLabel: string;
    notes: string;
    footer: string | null;
    noSummary: string;
    exportCsv: string;
    printSavePdf: string;
    onExportCsv: () => void;
    onPrintReport: () => void;
    csvNote: string | null;
  };
}

export function ClosePageLayout(props: ClosePageLayoutProps) {
  const { kind, board } = props;
  return (
    <div className={`content-grid close-page ${kind}-close-page`} lang={langAttribute(props.language)}>
      <section className="panel page-panel" aria-labelledby={`${kind}-close-title`}>
        <div className="panel-header">
          <div>
            <p className="eyebrow">{props.eyebrow}</p>
            <h2 id={`${kind}-close-title`}>{props.title}</h2>
          </div>
          <div className="close-actions">
            {props.buttons.map((button) => (
              <button
                key={button.label}
                type="button"
                className={button.primary ? "primary" : undefined}
                onClick={button.onClick}
                disabled={!button.enabled}
              >
                {button.label}
              </button>
            ))}
          </div>
        </div>
        <div className="toolbar three-columns">{props.fields}</div>
        {props.readOnlyNote !== null && <p className="helper-text read-only-note">{props.readOnlyNote}</p>}
        <ErrorLine text={props.error} />
        {props.review}
        <Checklist
          printClass={`${kind}-checklist`}
          eyebrow={props.checklist.eyebrow}
          title={props.checklist.title}
          steps={props.checklist.steps}
          printOnly={!props.hasSummary}
        />
        {props.hasSummary ? (
          <>
            <div className="summary-grid close-summary-grid">
              {props.cards.map(([title, value, note]) => (
                <SummaryCard key={title} title={title} value={value} note={note} />
              ))}
            </div>
            <div className="close-tables">{props.tables}</div>
          </>
        ) : (
          <div className="empty-state close-empty">
            <p className="eyebrow">{props.empty.eyebrow}</p>
            <h3>{props.empty.title}</h3>
            <p>{props.empty.text}</p>
          </div>
        )}
      </section>

      <section className="panel form-panel board-report-panel" aria-labelledby={`${kind}-board-title`}>
        <div className="no-print">
          <p className="eyebrow">{board.eyebrow}</p>
          <h2 id={`${kind}-board-title`}>{board.title}</h2>
        </div>
        <article className="printable-report">
          {board.letterhead}
          {props.hasSummary ? (
            <>
              <p className="report-summary">{board.sentence}</p>
              <ReportTotals totals={board.totals} />
              {board.body}
              {board.notes !== "" && (
                <p className="report-notes">
                  <strong>{board.notesLabel}</strong> {board.notes}
                </p>
              )}
              {board.footer !== null && <p className="report-footer">{board.footer}</p>}
            </>
          ) : (
            <p className="muted-note">{board.noSummary}</p>
          )}
        </article>
        <div className="no-print report-buttons">
          <button type="button" className="full-width" onClick={board.onExportCsv} disabled={!props.hasSummary}>
            {board.exportCsv}
          </button>
          <button
            type="button"
            className="primary full-width"
            onClick={board.onPrintReport}
            disabled={!props.hasSummary}
          >
            {board.printSavePdf}
          </button>
        </div>
        {board.csvNote !== null && <p className="no-print helper-text">{board.csvNote}</p>}
      </section>
    </div>
  );
}

type ChecklistLabels = Record<`checklist${1 | 2 | 3 | 4 | 5 | 6 | 7 | 8}`, string>;

/** The eight numbered steps of a page's checklist, in order. */
export function checklistSteps(labels: ChecklistLabels): string[] {
  return [1, 2, 3, 4, 5, 6, 7, 8].map((step) => labels[`checklist${step as 1}`]);
}

interface Figures {
  totalIncomeCents: number;
  totalExpenseCents: number;
  netCents: number;
}

interface FigureLabels {
  totalIncome: string;
  totalExpenses: string;
  net: string;
  netActivity: string;
  closeStatus: string;
}

/** The summary cards' title, amount and caption; the last card is the close status. */
export function summaryCards(
  figures: Figures | null,
  labels: FigureLabels,
  captions: [string, string, string],
  status: string,
  statusCaption: string,
): [string, string, string][] {
  if (figures === null) return [];
  return [
    [labels.totalIncome, formatMoney(figures.totalIncomeCents), captions[0]],
    [labels.totalExpenses, formatMoney(figures.totalExpenseCents), captions[1]],
    [labels.net, formatMoney(figures.netCents), captions[2]],
    [labels.closeStatus, status, statusCaption],
  ];
}

/** The printed report's four totals. */
export function reportTotals(figures: Figures | null, labels: FigureLabels, status: string): [string, string][] {
  if (figures === null) return [];
  return [
    [labels.totalIncome, formatMoney(figures.totalIncomeCents)],
    [labels.totalExpenses, formatMoney(figures.totalExpenseCents)],
    [labels.netActivity, formatMoney(figures.netCents)],
    [labels.closeStatus, status],
  ];
}
