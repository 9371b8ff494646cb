// Draws the one page of the active section from the page registry. A section
// without a registered page shows the reserved "coming next" panel; "Backup"
// and "Settings" are drawn for an Admin only, and for any other role the
// workspace shows no page under the topbar.
import type { ReactNode } from "react";
import { pageRegistry } from "../pages/registry";
import type { PageContext } from "../pages/types";
import { ComingNextPage } from "./ComingNextPage";

const adminOnlySections: ReadonlySet<string> = new Set(["Backup", "Settings"]);

export interface PageSwitchProps {
  section: string;
  app: PageContext;
}

export function PageSwitch({ section, app }: PageSwitchProps): ReactNode {
  if (adminOnlySections.has(section) && !app.isAdmin) return null;
  const Page = Object.prototype.hasOwnProperty.call(pageRegistry, section)
    ? pageRegistry[section as keyof typeof pageRegistry]
    : undefined;
  if (Page) return <Page app={app} />;
  return <ComingNextPage section={section} language={app.language} />;
}
