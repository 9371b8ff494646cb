// Focus that the program moves for the user (a page opening, a quick link, a
// correction, a dialog closing) never stays on a control out of sight: below
// the two-column width a form sits under its list, thousands of pixels down,
// and typing there would change a field nobody sees. The control is focused
// without the browser's own jump and then brought into view as little as it
// needs: left where it is when it shows whole, moved the shortest way when it
// is cut at an edge, and put in the middle of its scroller when it is out of
// sight altogether, so that the form around it shows too. Every scroller
// around it counts (a table's sideways scroll, a dialog's card, the window),
// and scrollIntoView moves each of them.

/** Where a control stands against the part of the page that shows. */
export type Placement = "shown" | "cut" | "away";

interface Span {
  start: number;
  end: number;
}

function overlapOf(a: Span, b: Span): Span {
  return { start: Math.max(a.start, b.start), end: Math.min(a.end, b.end) };
}

// Whether an element clips its content (a scroller, or a box that hides overflow).
function clips(element: Element): boolean {
  const style = getComputedStyle(element);
  return [style.overflow, style.overflowX, style.overflowY].some((value) => value !== "" && value !== "visible");
}

// The part of the window that shows the element's box: the window, cut by
// every clipping box around the element (inside its borders).
function shownArea(element: HTMLElement): { x: Span; y: Span } {
  let x: Span = { start: 0, end: window.innerWidth };
  let y: Span = { start: 0, end: window.innerHeight };
  const root = document.scrollingElement ?? document.documentElement;
  for (let node = element.parentElement; node && node !== document.body && node !== root; node = node.parentElement) {
    if (!clips(node)) continue;
    const box = node.getBoundingClientRect();
    const left = box.left + node.clientLeft;
    const top = box.top + node.clientTop;
    x = overlapOf(x, { start: left, end: left + (node.clientWidth || box.width) });
    y = overlapOf(y, { start: top, end: top + (node.clientHeight || box.height) });
  }
  return { x, y };
}

// One direction: a box larger than what shows counts as shown while part of it shows.
function placeAlong(box: Span, area: Span): Placement {
  const slack = 0.5;
  if (box.end <= area.start + slack || box.start >= area.end - slack) return "away";
  if (box.start >= area.start - slack && box.end <= area.end + slack) return "shown";
  return box.end - box.start > area.end - area.start ? "shown" : "cut";
}

/** Where the element stands against what shows of the page. */
export function placementOf(element: HTMLElement): Placement {
  const box = element.getBoundingClientRect();
  if (box.width === 0 && box.height === 0) return "shown"; // not drawn: nothing to bring
  const area = shownArea(element);
  const across = placeAlong({ start: box.left, end: box.right }, area.x);
  const down = placeAlong({ start: box.top, end: box.bottom }, area.y);
  if (across === "away" || down === "away") return "away";
  if (across === "cut" || down === "cut") return "cut";
  return "shown";
}

/** Focuses the element and brings it into view, as little as it takes. */
export function focusInView(element: HTMLElement): void {
  element.focus({ preventScroll: true });
  if (typeof element.scrollIntoView !== "function") return;
  const placement = placementOf(element);
  if (placement === "shown") return;
  element.scrollIntoView({ block: placement === "away" ? "center" : "nearest", inline: "nearest" });
}
