import { afterEach, describe, expect, it, vi } from "vitest";
import { focusInView } from "../focusInView";

// jsdom lays nothing out: each box is given its place in the window (1024 x 768).
interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

function place(element: HTMLElement, { left, top, width, height }: Box): void {
  element.getBoundingClientRect = () =>
    ({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON: () => ({}) }) as DOMRect;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("focusInView", () => {
  it.each<[string, Box, { scroller: Box; overflow: string } | null, ScrollIntoViewOptions | null]>([
    ["leaves a field that shows whole where it is", { left: 300, top: 100, width: 200, height: 40 }, null, null],
    ["moves a field cut by the window's foot the shortest way", { left: 300, top: 750, width: 200, height: 40 }, null, { block: "nearest", inline: "nearest" }],
    ["centres a field far below the window (a form under a long list)", { left: 300, top: 16000, width: 200, height: 40 }, null, { block: "center", inline: "nearest" }],
    ["centres a field above the window", { left: 300, top: -900, width: 200, height: 40 }, null, { block: "center", inline: "nearest" }],
    [
      "centres a field inside the window but outside its own scroller",
      { left: 300, top: 400, width: 200, height: 40 },
      { scroller: { left: 280, top: 0, width: 400, height: 300 }, overflow: "auto" },
      { block: "center", inline: "nearest" },
    ],
    [
      "moves a button cut by a table's sideways scroller",
      { left: 480, top: 100, width: 80, height: 30 },
      { scroller: { left: 0, top: 0, width: 500, height: 700 }, overflow: "auto hidden" },
      { block: "nearest", inline: "nearest" },
    ],
    ["leaves a box taller than the window that shows in part", { left: 300, top: -100, width: 600, height: 2000 }, null, null],
  ])("%s", (_case, box, around, expected) => {
    const field = document.createElement("input");
    const scroll = vi.fn();
    field.scrollIntoView = scroll;
    place(field, box);
    if (around) {
      const scroller = document.createElement("div");
      scroller.style.overflow = around.overflow;
      place(scroller, around.scroller);
      scroller.append(field);
      document.body.append(scroller);
    } else {
      document.body.append(field);
    }

    focusInView(field);

    expect(document.activeElement).toBe(field);
    if (expected) expect(scroll).toHaveBeenCalledExactlyOnceWith(expected);
    else expect(scroll).not.toHaveBeenCalled();
  });
});
