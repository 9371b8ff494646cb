// Roles, the sections each role sees, the interface language and the year choices.

import { currentYear, navigationSections, type Section } from "./constants";
import type { ChurchProfile, Language } from "../ground/types";

const viewerSections: readonly Section[] = [
  "Dashboard",
  "Monthly Close",
  "Annual Close",
  "Reports",
  "Audit Log",
  "Annual Statements",
  "Help",
];

export function sectionsForRole(role: string | null | undefined): Section[] {
  if (role === "Viewer") return [...viewerSections];
  if (role === "Treasurer") {
    return navigationSections.filter((section) => section !== "Backup" && section !== "Settings");
  }
  return [...navigationSections];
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

export function isInYear(record: { date?: string | null }, year: number | string): boolean {
  return typeof record.date === "string" && record.date.startsWith(`${year}-`);
}

export function yearOptions(year: number, reference: number = currentYear): number[] {
  const years = new Set<number>([reference + 1, reference, reference - 1, year]);
  return [...years].sort((a, b) => b - a);
}
