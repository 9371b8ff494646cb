// Draws the one page of the active section from the page registry. A section
// without a registered page shows the reserved "coming next" panel; a section
// the role table keeps for the Admin (Backup, Settings) is drawn for an Admin
// only, and for any other role the workspace shows no page under the topbar.
// A page's code is fetched when its section is first opened; until it is here
// the workspace stays empty.
import { Suspense, useEffect, type ReactNode } from "react";
import { focusArrival } from "../kit/arrival";
import { sectionDrawnFor, sectionNamed } from "../pages/registry";
import type { PageContext } from "../pages/types";
import { ComingNextPage } from "./ComingNextPage";

export interface PageSwitchProps {
  section: string;
  app: PageContext;
}

// The frame gives focus to a new section's first field when the section
// changes, which on a first opening is before the page's code is here; this
// gives it again once the fetched page is drawn (it commits with the page).
function ArrivalOnceFetched(): null {
  useEffect(() => focusArrival(), []);
  return null;
}

export function PageSwitch({ section, app }: PageSwitchProps): ReactNode {
  const registered = sectionNamed(section);
  if (registered) {
    if (!sectionDrawnFor(registered, app.role)) return null;
    const entry = registered.page;
    const { Page } = entry;
    return (
      <Suspense fallback={null}>
        <Page app={app} />
        {entry.isLoaded() ? null : <ArrivalOnceFetched />}
      </Suspense>
    );
  }
  return <ComingNextPage section={section} language={app.language} />;
}
