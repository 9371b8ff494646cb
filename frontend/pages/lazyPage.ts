// A page whose code is fetched the first time its section is opened. The
// sign-in screen then waits only for the frame's code, not for every page's;
// the price is one short fetch from the embedded files on a section's first
// opening, during which the workspace shows nothing under the topbar.
import { createElement, use, type ReactNode } from "react";
import type { PageComponent, PageProps } from "./types";

export interface LazyPage {
  /** Draws the page, suspending (for the page switch's Suspense) until its code is here. */
  Page: (props: PageProps) => ReactNode;
  /** Fetches the page's code; one fetch however often it is asked. */
  load: () => Promise<PageComponent>;
}

export function lazyPage(fetchPage: () => Promise<PageComponent>): LazyPage {
  let loaded: PageComponent | undefined;
  let pending: Promise<PageComponent> | undefined;
  const load = () => {
    pending ??= fetchPage().then(
      (component) => (loaded = component),
      (error: unknown) => {
        // A failed fetch is tried again at the next opening instead of being kept.
        pending = undefined;
        throw error;
      },
    );
    return pending;
  };
  // Once the code is here the page is drawn at once, with no Suspense round.
  const Page = (props: PageProps): ReactNode => createElement(loaded ?? use(load()), props);
  return { Page, load };
}
