// What every page receives from the root.
import type { ReactNode } from "react";
import type { CommandName } from "../commands";
import type { Language } from "../ground/types";
import type { AppState, AppStore } from "../state";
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
