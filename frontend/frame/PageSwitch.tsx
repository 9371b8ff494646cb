// Draws the one page of the active section. Sections whose pages are not part of this
// build show the reserved "coming next" panel; "Backup" and "Settings" are drawn for
// an Admin only, and for any other role the workspace shows no page under the topbar.

import type { ReactNode } from "react";
import { ComingNextPage } from "./ComingNextPage";
import { isAdminRole } from "./navigation";

// The frame's own operations that the pages are handed with their props.
export interface FrameOperations {
  isDateInClosedMonth: (date: string) => boolean;
  openMonthlyCloseFor: (date: string) => void;
  refreshMonthlyCloseStatuses: (token?: string) => Promise<void>;
  loadStorageLocations: (token?: string) => Promise<void>;
  navigate: (section: string) => void;
}

export interface PageSwitchProps {
  section: string;
  role: string | null | undefined;
  language: string;
  dateFormat: string;
  frame?: FrameOperations;
}

export function PageSwitch({ section, role, language }: PageSwitchProps): ReactNode {
  switch (section) {
    case "Backup":
    case "Settings":
      if (!isAdminRole(role)) return null;
      return <ComingNextPage section={section} language={language} />;
    default:
      return <ComingNextPage section={section} language={language} />;
  }
}
