// Printing straight from the page on screen. A print mode written on the
// document's root element for the time of one print tells the print style
// sheet (print.css) which block to print: the board report, one of the two
// checklists or the donor letters. The core asks the web view to print the
// window, which opens the system print dialog (and its "Save to PDF").
import { call } from "../commands";

export type PrintMode = "report" | "monthly-checklist" | "annual-checklist" | "annual-statements";

export const printModeAttribute = "data-print-mode";

/** How long a print mode stays on when the web view never says the print is over. */
export const printModeTimeoutMs = 30_000;

/**
 * Prints the window in a mode. The mode is taken off again at the first of
 * the web view's after-print event or 30 seconds after the print request
 * returned, and `afterPrint` then runs once. A later print that set another
 * mode keeps its own. When the core cannot print, the page's own print
 * function is used.
 */
export async function printWithMode(mode: PrintMode, afterPrint?: () => void): Promise<void> {
  const root = document.documentElement;
  let done = false;
  const cleanUp = () => {
    if (done) return;
    done = true;
    if (root.getAttribute(printModeAttribute) === mode) root.removeAttribute(printModeAttribute);
    window.removeEventListener("afterprint", cleanUp);
    afterPrint?.();
  };
  root.setAttribute(printModeAttribute, mode);
  window.addEventListener("afterprint", cleanUp, { once: true });
  try {
    await call("print_current_window");
  } catch {
    window.print();
  }
  window.setTimeout(cleanUp, printModeTimeoutMs);
}

export function printReport(afterPrint?: () => void): Promise<void> {
  return printWithMode("report", afterPrint);
}

export function printAnnualStatements(afterPrint?: () => void): Promise<void> {
  return printWithMode("annual-statements", afterPrint);
}
