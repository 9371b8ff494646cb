// What happens when a screen or page appears: the view starts at its top, and
// focus goes to its first field still waiting for input (so a sign-in with
// the user name filled in starts on the password, and a form whose date is
// filled in starts on its first empty choice or text), else its first field,
// or its heading when it has no field; a field below the fold (a form under
// a long list) is brought into view, since typing goes into it.
// The scope is the element marked `data-arrival`; controls inside
// `data-arrival-skip` (the topbar) are passed over. An open modal dialog keeps
// the focus; it hands focus back through here when it closes.
import { useEffect } from "react";
import { focusInView } from "./focusInView";

const fieldSelector = "input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])";

// A field still waiting for input: an empty text, or a choice left on its empty option.
function isEmptyText(element: HTMLElement): boolean {
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return element.value === "";
  if (element instanceof HTMLInputElement) {
    return !["checkbox", "radio", "button", "submit", "file"].includes(element.type) && element.value === "";
  }
  return false;
}

export function focusArrival(): void {
  if (document.querySelector("[aria-modal='true']")) return;
  const scope = document.querySelector<HTMLElement>("[data-arrival]");
  if (!scope) return;
  const fields = [...scope.querySelectorAll<HTMLElement>(fieldSelector)].filter(
    (field) => !field.closest("[data-arrival-skip]") && !field.closest("details:not([open])"),
  );
  const target = fields.find(isEmptyText) ?? fields[0] ?? scope.querySelector<HTMLElement>("h1");
  if (!target) return;
  if (target.tagName === "H1" && !target.hasAttribute("tabindex")) target.setAttribute("tabindex", "-1");
  focusInView(target);
}

export function resetScroll(): void {
  const root = document.scrollingElement ?? document.documentElement;
  root.scrollTop = 0;
  for (const scroller of document.querySelectorAll<HTMLElement>("[data-arrival]")) scroller.scrollTop = 0;
}

/** Runs the arrival steps each time `view` (the screen and section shown) changes. */
export function useArrival(view: string): void {
  useEffect(() => {
    resetScroll();
    focusArrival();
  }, [view]);
}

/**
 * Focus on the page's heading, once a dialog that just closed has handed focus
 * back: after a close or reopen the button that opened the dialog is disabled
 * or gone, and focus would fall to the page body, where a keyboard or screen
 * reader user loses their place.
 */
export function focusPageHeading(): void {
  setTimeout(() => {
    if (document.querySelector("[aria-modal='true']")) return;
    const heading = document.querySelector<HTMLElement>(".topbar h1") ?? document.querySelector<HTMLElement>("h1");
    if (!heading) return;
    if (!heading.hasAttribute("tabindex")) heading.setAttribute("tabindex", "-1");
    focusInView(heading);
  }, 0);
}
