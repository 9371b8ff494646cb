// A page whose code is fetched the first time its section is opened. The
// sign-in screen then waits only for the frame's code, not for every page's;
// the price is one short fetch from the embedded files on a section's first
// opening. The frame fetches a section's code before it shows the section
// (`showSection` in the registry), so the topbar and the page change
// together; a page drawn before its code is here suspends (the page switch
// shows an empty workspace until it arrives).
import { createElement, lazy, type ReactNode } from "react";
import type { PageComponent, PageProps } from "./types";

export interface LazyPage {
  /** Draws the page: at once when its code is here, else suspending until it is. */
  Page: (props: PageProps) => ReactNode;
  /** Fetches the page's code; one fetch however often it is asked. */
  load: () => Promise<PageComponent>;
  /** Whether the page's code is here. */
  isLoaded: () => boolean;
}

export function lazyPage(fetchPage: () => Promise<PageComponent>): LazyPage {
  let loaded: PageComponent | undefined;
  let pending: Promise<PageComponent> | undefined;
  const load = () =>
    (pending ??= fetchPage().then((component) => {
      loaded = component;
      return component;
    }));
  // React's lazy component suspends and draws again once the code is here;
  // by then `loaded` is set, so the page itself is what is drawn and kept
  // (the lazy one is never part of the drawn page, so switching costs no
  // remount). A page whose code is here draws in the same pass, with no
  // Suspense round.
  const Fetching = lazy(() => load().then((component) => ({ default: component })));
  const Page = (props: PageProps): ReactNode => createElement(loaded ?? Fetching, props);
  return { Page, load, isLoaded: () => loaded !== undefined };
}
