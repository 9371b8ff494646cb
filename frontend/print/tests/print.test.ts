import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The print request: answered (null) or refused with a text.
let refusal: string | null = null;
const sent: string[] = [];
vi.mock("../../invoke", () => ({
  invoke: async (cmd: string) => {
    sent.push(cmd);
    if (refusal !== null) throw refusal;
    return null;
  },
}));

const { printAnnualStatements, printReport, printWithMode, printModeTimeoutMs } = await import("../print");

const mode = () => document.documentElement.getAttribute("data-print-mode");

beforeEach(() => {
  vi.useFakeTimers();
  refusal = null;
  sent.length = 0;
  document.documentElement.removeAttribute("data-print-mode");
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("printWithMode", () => {
  it("holds the mode while printing and cleans up once, at the after-print event", async () => {
    const after = vi.fn();
    const printing = printWithMode("monthly-checklist", after);
    expect(mode()).toBe("monthly-checklist");
    await printing;
    expect(sent).toEqual(["print_current_window"]);
    expect(mode()).toBe("monthly-checklist");

    window.dispatchEvent(new Event("afterprint"));
    expect(mode()).toBeNull();
    expect(after).toHaveBeenCalledTimes(1);

    // Neither a second event nor the timer runs it again.
    window.dispatchEvent(new Event("afterprint"));
    vi.advanceTimersByTime(printModeTimeoutMs);
    expect(after).toHaveBeenCalledTimes(1);
  });

  it("ends the mode 30 seconds after the request returned when no after-print event comes", async () => {
    const after = vi.fn();
    await printReport(after);
    expect(mode()).toBe("report");
    vi.advanceTimersByTime(printModeTimeoutMs - 1);
    expect(mode()).toBe("report");
    expect(after).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(mode()).toBeNull();
    expect(after).toHaveBeenCalledTimes(1);
  });

  it("falls back to the page's own print function when the core cannot print", async () => {
    refusal = "Printing is not available.";
    const print = vi.spyOn(window, "print").mockImplementation(() => {
      expect(mode()).toBe("annual-statements");
    });
    await printAnnualStatements();
    expect(print).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event("afterprint"));
    expect(mode()).toBeNull();
  });

  it("leaves a later print's mode in place when an earlier print cleans up", async () => {
    const first = vi.fn();
    await printWithMode("report", first);
    // A second print starts before the first one's clean-up ran (its after-print event was missed).
    const second = vi.fn();
    await printWithMode("annual-checklist", second);
    expect(mode()).toBe("annual-checklist");

    // The after-print event ends both prints; the first leaves the attribute alone,
    // the second (whose mode it holds) removes it.
    window.dispatchEvent(new Event("afterprint"));
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);
    expect(mode()).toBeNull();
  });

  it("lets the first print's timer leave a later mode alone", async () => {
    await printWithMode("report");
    vi.advanceTimersByTime(10_000);
    await printWithMode("monthly-checklist");
    vi.advanceTimersByTime(printModeTimeoutMs - 10_000);
    // The first print's clean-up ran now, and the attribute is the second print's.
    expect(mode()).toBe("monthly-checklist");
    vi.advanceTimersByTime(10_000);
    expect(mode()).toBeNull();
  });
});
