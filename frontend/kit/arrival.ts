// What happens when a screen or page appears: the view starts at its top, and
// focus goes to its first field (the first empty one, so a sign-in with the
// user name filled in starts on the password), or to its heading when it has
// no field. The scope is the element marked `data-arrival`; controls inside
// `data-arrival-skip` (the topbar) are passed over. An open modal dialog keeps
// the focus; it hands focus back through here when it closes.
import { useEffect } from "react";

const fieldSelector = "input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])";

function isEmptyText(element: HTMLElement): boolean {
  if (element instanceof HTMLTextAreaElement) return element.value === "";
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
  target.focus({ preventScroll: true });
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
