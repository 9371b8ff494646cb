// A page whose code is fetched the first time its section is opened. The
// sign-in screen then waits only for the frame's code, not for every page's;
// the price is one short fetch from the embedded files on a section's first
// opening, during which the workspace shows nothing under the topbar. Later
// openings draw the page at once.
import { lazy, type ComponentType } from "react";
import type { PageComponent, PageProps } from "./types";

export interface LazyPage {
  /** Draws the page, suspending (for the page switch's Suspense) until its code is here. */
  Page: ComponentType<PageProps>;
  /** Fetches the page's code; one fetch however often it is asked. */
  load: () => Promise<PageComponent>;
  /** Whether the page's code is here. */
  isLoaded: () => boolean;
}

export function lazyPage(fetchPage: () => Promise<PageComponent>): LazyPage {
  let loaded = false;
  let pending: Promise<PageComponent> | undefined;
  const load = () =>
    (pending ??= fetchPage().then((component) => {
      loaded = true;
      return component;
    }));
  const Page = lazy(() => load().then((component) => ({ default: component })));
  return { Page, load, isLoaded: () => loaded };
}
