import { describe, expect, it } from "vitest";
import type { ConferenceRemittance, ConferenceRemittanceBatch } from "../../../ground/types";
import { checkTotalCents, formatAmountInput, pendingCents, remittedCents } from "../derive";

const batch = (date: string, totalCents: number, status = "posted"): ConferenceRemittanceBatch => ({
  id: null,
  date,
  account: "Checking",
  accountId: 1,
  totalCents,
  recipient: "Conference",
  reference: "",
  notes: "",
  status,
  lines: [],
});

const row = (date: string, amountCents: number, status = "posted"): ConferenceRemittance => ({
  id: null,
  date,
  fund: "Missions",
  fundId: 2,
  account: "Checking",
  accountId: 1,
  amountCents,
  recipient: "Conference",
  reference: "",
  notes: "",
  status,
});

// May 2026 has two posted batches (100.00 on the 3rd, 50.00 on the 28th), a
// voided one, and batches just outside the month on either side; its single
// rows (the batches' own lines) must not be counted beside the batches.
// March 2026 has no batch: its single rows count, the annulled one not.
const batches = [
  batch("2026-04-30", 1234),
  batch("2026-05-03", 10000),
  batch("2026-05-15", 7000, "Voided"),
  batch("2026-05-28", 5000),
  batch("2026-06-01", 9000),
  batch("2026-12-31", 300),
  batch("2027-01-01", 400),
];
const rows = [
  row("2026-03-10", 2500),
  row("2026-03-31", 1500, "anulado"),
  row("2026-03-31", 1000, "POSTED"),
  row("2026-04-01", 999),
  row("2026-05-03", 99999),
];

describe("Remitted and Pending of a month", () => {
  it.each([
    ["batches of the month, the voided one and its neighbours left out", { year: 2026, month: 5 }, 15000],
    ["single rows when the month has no batch", { year: 2026, month: 3 }, 3500],
    ["December stops before the next year's first day", { year: 2026, month: 12 }, 300],
    ["a month without anything", { year: 2026, month: 2 }, 0],
  ])("%s", (_, month, expected) => {
    expect(remittedCents(month, rows, batches)).toBe(expected);
  });

  it("leaves what the report total does not cover, negative when more was remitted", () => {
    const may = remittedCents({ year: 2026, month: 5 }, rows, batches);
    expect(pendingCents(20000, may)).toBe(5000);
    expect(pendingCents(12000, may)).toBe(-3000);
    expect(pendingCents(null, may)).toBe(-15000);
  });
});

describe("the remittance form's amounts", () => {
  it("formats an amount that reads on leaving the field and keeps one that does not", () => {
    expect(formatAmountInput("1234.5")).toBe("$1,234.50");
    expect(formatAmountInput("abc")).toBe("abc");
    expect(formatAmountInput("")).toBe("");
  });

  it("adds the lines that read into the check total, counting the others as 0", () => {
    const lines = ["$1,234.50", "abc", "25", "-5"].map((amount) => ({ fund: "", amount, notes: "" }));
    expect(checkTotalCents({ lines })).toBe(125950);
  });
});
