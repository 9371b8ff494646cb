// A modal dialog that is modal to the keyboard too: while it is open the rest
// of the page is inert (no Tab, Enter or click reaches it, and screen readers
// skip it), focus moves into the dialog and Tab cycles inside it, Escape
// closes it only when `onEscape` is given, and on closing focus goes back to
// where it was, in view.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { focusArrival } from "./arrival";
import { focusInView } from "./focusInView";

export interface ModalDialogProps {
  /** The accessible name: the dialog's title. */
  label: string;
  /** Classes of the card beside `modal-card` (e.g. "recovery-key-modal"). */
  className?: string;
  /** Called on Escape; without it Escape does nothing. */
  onEscape?: () => void;
  children: ReactNode;
}

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "summary",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

export function focusableIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusableSelector)];
}

// Marks everything outside the dialog inert: the siblings of the dialog and of
// each of its ancestors up to the body. Answers the undo.
function makeOutsideInert(dialog: HTMLElement): () => void {
  const changed: Element[] = [];
  for (let node: HTMLElement | null = dialog; node && node !== document.body; node = node.parentElement) {
    const parent: HTMLElement | null = node.parentElement;
    if (!parent) break;
    for (const sibling of Array.from(parent.children) as Element[]) {
      if (sibling !== node && !sibling.hasAttribute("inert")) {
        sibling.setAttribute("inert", "");
        changed.push(sibling);
      }
    }
  }
  return () => {
    for (const element of changed) element.removeAttribute("inert");
  };
}

export function ModalDialog({ label, className, onEscape, children }: ModalDialogProps) {
  const backdrop = useRef<HTMLDivElement>(null);
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useEffect(() => {
    const dialog = backdrop.current;
    if (!dialog) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    // A row's action (Void, say) may take its row away: focus then goes to
    // the row's list, where the user was, not to the page's first field,
    // which may be a form thousands of pixels further down.
    const list = previous?.closest("tr")?.closest<HTMLElement>("section") ?? null;
    const undoInert = makeOutsideInert(dialog);
    const first = focusableIn(dialog)[0];
    focusInView(first ?? dialog);
    return () => {
      undoInert();
      // The control that opened the dialog, or its list when its row is gone,
      // or, when the screen under it is new (the dialog came with it), that
      // screen's first field. Each is brought into view.
      if (previous && previous.isConnected && previous !== document.body) focusInView(previous);
      else if (list && list.isConnected) {
        if (!list.hasAttribute("tabindex")) list.setAttribute("tabindex", "-1");
        focusInView(list);
      } else focusArrival();
    };
  }, []);

  // A dialog taller than a short window scrolls inside its card, with its
  // buttons pinned at the foot: an error line that comes just above them
  // would arrive out of sight, so the card brings it into view.
  useEffect(() => {
    const dialog = backdrop.current;
    if (!dialog || typeof MutationObserver === "undefined") return;
    const observer = new MutationObserver(() => {
      const error = dialog.querySelector<HTMLElement>(".error-message");
      if (error && typeof error.scrollIntoView === "function") error.scrollIntoView({ block: "nearest" });
    });
    observer.observe(dialog, { childList: true, subtree: true, characterData: true });
    return () => observer.disconnect();
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const dialog = backdrop.current;
    if (!dialog) return;
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      escape.current?.();
      return;
    }
    if (event.key !== "Tab") return;
    const items = focusableIn(dialog);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || !dialog.contains(active))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !dialog.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      ref={backdrop}
      className="modal-backdrop"
      role="dialog"
      aria-modal="true"
      aria-label={label}
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      <section className={className ? `modal-card ${className}` : "modal-card"}>{children}</section>
    </div>
  );
}
