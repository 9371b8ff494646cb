// The board sentence of a printed report. The core writes it in English; the
// Spanish one is written here, and the English one too when the core's is empty.
import { padTwo } from "../ground/dates";
import { formatMoney } from "../ground/money";
import type { Language } from "../ground/types";

interface BoardFigures {
  year: number;
  /** A month's report; absent for a year's. */
  month?: number;
  totalIncomeCents: number;
  totalExpenseCents: number;
  netCents: number;
  boardSummary: string;
}

export function boardSummaryText(summary: BoardFigures, language: Language): string {
  const period = summary.month === undefined ? String(summary.year) : `${padTwo(summary.month)}/${summary.year}`;
  const income = formatMoney(summary.totalIncomeCents);
  const expense = formatMoney(summary.totalExpenseCents);
  const net = formatMoney(summary.netCents);
  if (language === "Spanish") {
    return `Para ${period}, los ingresos registrados suman ${income}, los gastos registrados suman ${expense} y la actividad neta es ${net}.`;
  }
  if (summary.boardSummary !== "") return summary.boardSummary;
  return `For ${period}, recorded income totals ${income}, recorded expenses total ${expense}, and net activity is ${net}.`;
}
