// The registered sections, in the order they were registered (the sidebar's
// order), and what the frame takes from them: the sidebar's list for a role,
// the page switch's page and rule, the sections' names in each language, the
// sign-in lists to take in and the pages' own state slices. The registrations
// themselves are the lines of pages/registry.ts; the frame imports from there,
// so every line has run before it asks.
import { registerAuditWording } from "../ground/auditWording";
import { drawnForRole, listedForRole } from "../ground/navigation";
import type { Language } from "../ground/types";
import { registerSlice } from "../state";
import { lazyPage, type LazyPage } from "./lazyPage";
import type { PageComponent, SectionDescriptor } from "./types";

export interface RegisteredSection extends SectionDescriptor {
  readonly page: LazyPage;
}

const registered: RegisteredSection[] = [];
const names: string[] = [];

/** Every section's name, in the sidebar's order. */
export const navigationSections: readonly string[] = names;

/** Every section's name in each language, by its name. */
export const sectionLabels: Readonly<Record<Language, Record<string, string>>> = { English: {}, Spanish: {} };

/** Every section's page, by its name. */
export const pageRegistry: Partial<Record<string, LazyPage>> = {};

const own = <T>(table: Readonly<Record<string, T>>, key: string): T | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/**
 * Registers a section after those already registered: its descriptor (from
 * the page's folder) and its page, fetched the first time the section is
 * opened. A second section of the same name is refused, as is a slice field
 * another slice holds.
 */
export function registerSection(section: SectionDescriptor, fetchPage: () => Promise<PageComponent>): void {
  if (own(pageRegistry, section.name) !== undefined) throw new Error(`Section registered twice: ${section.name}`);
  if (section.slice) registerSlice(section.slice);
  if (section.auditWording) registerAuditWording(section.auditWording);
  const page = lazyPage(fetchPage);
  registered.push({ ...section, page });
  names.push(section.name);
  sectionLabels.English[section.name] = section.labels.English;
  sectionLabels.Spanish[section.name] = section.labels.Spanish;
  pageRegistry[section.name] = page;
}

/** The registered section of a name, if there is one. */
export function sectionNamed(name: string): RegisteredSection | undefined {
  return registered.find((section) => section.name === name);
}

/** The sections the role's sidebar lists, in order (a fresh list each time). */
export function sectionsForRole(role: string | null | undefined): string[] {
  return registered.filter((section) => listedForRole(section.audience, role)).map((section) => section.name);
}

/** Whether the page switch draws a registered section's page for this role. */
export function sectionDrawnFor(section: RegisteredSection, role: string | null | undefined): boolean {
  return drawnForRole(section.audience, role);
}

/** A section's name in the language, or the name itself for a section that is not registered. */
export function sectionLabel(section: string, language: Language): string {
  return own(sectionLabels[language], section) ?? section;
}

/** The sign-in answer's lists the sections take, each once. */
export function snapshotKeys(): string[] {
  return [...new Set(registered.flatMap((section) => section.snapshotKeys ?? []))];
}

/** Fetches every page's code now (for tests that draw pages without waiting). */
export function loadAllPages(): Promise<unknown> {
  return Promise.all(registered.map((section) => section.page.load()));
}

/**
 * Shows a section once its page's code is here, so that the topbar's title
 * and the page change in one drawing. Of quick clicks, the last one wins.
 */
let latestSection = "";
export function showSection(section: string, show: (section: string) => void): void {
  latestSection = section;
  const entry = own(pageRegistry, section);
  if (!entry || entry.isLoaded()) {
    show(section);
    return;
  }
  const shown = () => {
    if (latestSection === section) show(section);
  };
  // A page that cannot be fetched is shown anyway; drawing it meets the same failure.
  entry.load().then(shown, shown);
}
