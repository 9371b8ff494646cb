// What the pages added to the registry since the program's own seventeen
// sections register. The tests of the fixed program (its sections in the
// sidebar's order, who sees which, its state's fields) check that part
// exactly, as a list written apart from the code, and take what an added
// page registers as the rest: so a new page needs its folder and its
// registry line, and no edit here or in those tests. An added section may
// stand anywhere in the sidebar; the fixed ones keep their order around it.
import type { Audience } from "../ground/navigation";
import { navigationSections, sectionNamed } from "../pages/registry";

/** The program's own sections, in the sidebar's order. */
export const fixedSections: readonly string[] = [
  "Dashboard",
  "Donations",
  "Weekly Batches",
  "Monthly Close",
  "Annual Close",
  "Transactions",
  "Internal Transfers",
  "Expenses",
  "Donors",
  "Funds",
  "Accounts",
  "Reports",
  "Audit Log",
  "Annual Statements",
  "Backup",
  "Help",
  "Settings",
];

/** The sections registered now that are not the program's own, in the sidebar's order. */
export function addedSections(): string[] {
  return navigationSections.filter((name) => !fixedSections.includes(name));
}

// Which audiences each role's sidebar lists; a role not named here (a role
// text the core never gives) sees every section, as an Admin does.
const audiencesOf: Record<string, readonly Audience[]> = {
  Treasurer: ["everyone", "editors"],
  Viewer: ["everyone"],
};

/** The added sections the role's sidebar lists, by each one's audience. */
export function addedSectionsFor(role: string | null | undefined): string[] {
  const seen = role != null && Object.prototype.hasOwnProperty.call(audiencesOf, role) ? audiencesOf[role] : null;
  return addedSections().filter((name) => seen === null || seen.includes(sectionNamed(name)!.audience));
}

/**
 * What the role's sidebar lists: `fixed` (the program's sections the role
 * sees) and the added ones it sees, each where the registry put it.
 */
export function sidebarFor(role: string | null | undefined, fixed: readonly string[]): string[] {
  const added = addedSectionsFor(role);
  return navigationSections.filter((name) => fixed.includes(name) || added.includes(name));
}

/** The state fields the added sections' own slices bring, and those of them a sign-out keeps. */
export function addedStateFields(): { fields: string[]; keptBySignOut: string[] } {
  const fields: string[] = [];
  const kept: string[] = [];
  for (const name of addedSections()) {
    const slice = sectionNamed(name)!.slice;
    if (!slice) continue;
    for (const field of Object.keys(slice.initial)) {
      fields.push(field);
      if (!slice.clearedOnSignOut.includes(field)) kept.push(field);
    }
  }
  return { fields, keptBySignOut: kept };
}

/** The sign-in lists the added sections read that none of the program's own sections reads. */
export function addedSnapshotKeys(): string[] {
  const fixedKeys = new Set(fixedSections.flatMap((name) => sectionNamed(name)?.snapshotKeys ?? []));
  const added = addedSections().flatMap((name) => sectionNamed(name)!.snapshotKeys ?? []);
  return [...new Set(added)].filter((key) => !fixedKeys.has(key));
}
