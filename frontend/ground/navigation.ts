// Roles: the one table of which role sees which section, the rights of each
// role, the interface language and the year choices.

import { currentYear } from "./constants";
import type { ChurchProfile, Language } from "./types";

/** Who a section is for; each section's descriptor names one (pages/<page>/section.ts). */
export type Audience = "everyone" | "editors" | "admin";

/**
 * The one role table. `hiddenFrom`: the roles whose sidebar leaves the section
 * out; a role the table does not name (a role text the core never gives) sees
 * every section, as an Admin does. `adminOnly`: the page switch draws the page
 * for an Admin alone, however the section was reached, so a role text the
 * core never gives is shown no Backup or Settings page.
 */
export const roleTable: Readonly<Record<Audience, { hiddenFrom: readonly string[]; adminOnly: boolean }>> = {
  everyone: { hiddenFrom: [], adminOnly: false },
  editors: { hiddenFrom: ["Viewer"], adminOnly: false },
  admin: { hiddenFrom: ["Viewer", "Treasurer"], adminOnly: true },
};

/** Whether the role's sidebar lists a section for the audience. */
export function listedForRole(audience: Audience, role: string | null | undefined): boolean {
  return role == null || !roleTable[audience].hiddenFrom.includes(role);
}

/** Whether the page switch draws a section for the audience to this user. */
export function drawnForRole(audience: Audience, role: string | null | undefined): boolean {
  return !roleTable[audience].adminOnly || isAdminRole(role);
}

export function canEditRole(role: string | null | undefined): boolean {
  return role === "Admin" || role === "Treasurer";
}

export function isAdminRole(role: string | null | undefined): boolean {
  return role === "Admin";
}

export function uiLanguageOf(profile: ChurchProfile | null | undefined): Language {
  return profile?.defaultLanguage === "Spanish" ? "Spanish" : "English";
}

/** The church's date format once signed in ("Auto" until a profile is held). */
export function dateFormatOf(profile: ChurchProfile | null | undefined): string {
  return profile?.dateFormat || "Auto";
}

/**
 * Whether a record is dated in `year`, as a test made once for a whole list:
 * the year's prefix is built once, not for each of a large church's 250,000
 * gifts (some 60 ms when the Dashboard first draws).
 */
export function inYear(year: number | string): (record: { date?: string | null }) => boolean {
  const prefix = `${year}-`;
  return (record) => typeof record.date === "string" && record.date.startsWith(prefix);
}

export function isInYear(record: { date?: string | null }, year: number | string): boolean {
  return inYear(year)(record);
}

export function yearOptions(year: number, reference: number = currentYear): number[] {
  const years = new Set<number>([reference + 1, reference, reference - 1, year]);
  return [...years].sort((a, b) => b - a);
}
