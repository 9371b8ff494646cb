// The closed-month guard of the editable lists, from the month close statuses held.

import { padTwo } from "./dates";
import type { MonthlyCloseStatus } from "./types";

export function closedMonthKeys(statuses: readonly MonthlyCloseStatus[]): Set<string> {
  const keys = new Set<string>();
  for (const status of statuses) {
    if (typeof status.status === "string" && status.status.toLowerCase() === "closed") {
      keys.add(`${status.year}-${padTwo(status.month)}`);
    }
  }
  return keys;
}

const monthPrefix = /^(\d{4})-(\d{2})-/;

export function isDateInClosedMonth(keys: ReadonlySet<string>, date: string | null | undefined): boolean {
  const match = monthPrefix.exec(date ?? "");
  return match !== null && keys.has(`${match[1]}-${match[2]}`);
}

// The year and month of a date that begins "YYYY-MM-", or nothing.
export function yearMonthOf(date: string | null | undefined): { year: number; month: number } | null {
  const match = monthPrefix.exec(date ?? "");
  return match === null ? null : { year: Number(match[1]), month: Number(match[2]) };
}
