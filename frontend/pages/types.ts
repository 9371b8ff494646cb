// What every page receives from the root.
import type { ReactNode } from "react";
import type { CommandName } from "../commands";
import type { Audience } from "../ground/navigation";
import type { AuditWording } from "../ground/auditWording";
import type { Language } from "../ground/types";
import type { AnySlice, AppState, AppStore } from "../state";
import type { CommandRun } from "../state/run";

/** The frame's operations that pages use. */
export interface FrameOperations {
  isDateInClosedMonth: (date: string) => boolean;
  openMonthlyCloseFor: (date: string) => void;
  refreshMonthlyCloseStatuses: (token?: string) => Promise<void>;
  loadStorageLocations: (token?: string) => Promise<void>;
  navigate: (section: string) => void;
}

export interface PageContext {
  /** The state as it is drawn now: read it while drawing. */
  state: AppState;
  /** Handlers read `store.get()` (the state now, not when drawn) and write `store.patch()`. */
  store: AppStore;
  language: Language;
  dateFormat: string;
  role: string | undefined;
  canEdit: boolean;
  isAdmin: boolean;
  /** The command helper: see state/run.ts. */
  run: <K extends CommandName>(step: CommandRun<K>) => Promise<boolean>;
  frame: FrameOperations;
}

export interface PageProps {
  app: PageContext;
}

export type PageComponent = (props: PageProps) => ReactNode;

/**
 * A section as the frame knows it: kept in the page's folder
 * (`pages/<page>/section.ts`) and registered by the page's line in
 * pages/registry.ts. It is in the start-up script, so it holds data only:
 * the page's code is fetched when the section is first opened.
 */
export interface SectionDescriptor {
  /** The section's name: what the frame, `navigate` and the state's `activeSection` hold. */
  name: string;
  /** Its name in the sidebar and the topbar, in each language. */
  labels: Readonly<Record<Language, string>>;
  /** Who sees it, by the role table (ground/navigation.ts). */
  audience: Audience;
  /**
   * The state the page alone uses: its fields' initial values, those a
   * sign-out clears and its message lines. Fields several pages use stay in
   * the shared slices of state/.
   */
  slice?: AnySlice;
  /**
   * The sign-in answer's lists it takes: each goes to the state field of the
   * same name when a user signs in (an absent list as an empty one). A list
   * several sections take may be named by each.
   */
  snapshotKeys?: readonly string[];
  /**
   * How the audit log reads the codes and summaries the core writes for the
   * section's records, in each language (ground/auditWording.ts).
   */
  auditWording?: AuditWording;
}
