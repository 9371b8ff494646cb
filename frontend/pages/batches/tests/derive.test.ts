import { describe, expect, it } from "vitest";
import { emptyWeeklyBatchForm } from "../../../ground/constants";
import {
  countedCentsToSend,
  shownCloseError,
  shownCountedCents,
  shownReopenError,
  statusLabel,
  weeklyBatchInput,
} from "../derive";

const form = (changes: Partial<ReturnType<typeof emptyWeeklyBatchForm>>) => ({ ...emptyWeeklyBatchForm(), ...changes });

describe("the new batch's input", () => {
  it("titles a batch saved without one by its week start, in the church's format and language", () => {
    const typed = form({ title: "  ", weekStartDate: "26/04/2026", weekEndDate: "02/05/2026", depositDate: " ", notes: " n " });
    expect(weeklyBatchInput(typed, "DD/MM/YYYY", "Spanish")).toEqual({
      input: {
        title: "Semana del 26/04/2026",
        weekStartDate: "2026-04-26",
        weekEndDate: "2026-05-02",
        depositDate: "",
        notes: " n ",
      },
    });
    expect(weeklyBatchInput(form({ weekStartDate: "04/26/2026", weekEndDate: "2026-05-02" }), "MM/DD/YYYY", "English")).toMatchObject({
      input: { title: "Week of 04/26/2026", weekStartDate: "2026-04-26" },
    });
  });

  it("keeps a typed title trimmed and accepts a week that ends before it starts", () => {
    expect(weeklyBatchInput(form({ title: " Easter ", weekStartDate: "2026-04-26", weekEndDate: "2026-04-20", depositDate: "2026-05-30" }), "Auto", "English")).toEqual({
      input: { title: "Easter", weekStartDate: "2026-04-26", weekEndDate: "2026-04-20", depositDate: "2026-05-30", notes: "" },
    });
  });

  it.each([
    ["week start", { weekStartDate: "2026-02-30" }],
    ["week end", { weekEndDate: "" }],
    ["deposit date", { depositDate: "someday" }],
  ])("refuses an unreadable %s with the date message", (_field, changes) => {
    expect(weeklyBatchInput(form({ weekStartDate: "2026-04-26", weekEndDate: "2026-05-02", ...changes }), "Auto", "Spanish")).toEqual({
      problem: "Escribe una fecha válida con el formato DD/MM/YYYY.",
    });
  });
});

describe("the counted total", () => {
  it.each([
    ["1250.00", 125000, 125000],
    ["$1,300.00", 130000, 130000],
    ["1 300", 130000, 130000],
    ["", 0, 0],
    ["0.015", 2, 2],
    ["-5", -500, null],
    ["abc", 0, null],
    // A decimal comma is no amount: dropping it would count a hundred times the cash.
    ["310,10", 0, null],
    ["1,300.50", 130050, 130050],
    ["1000000000", 100000000000, 100000000000],
    ["1000000000.01", 100000000001, null],
  ])("%j shows %i cents while typing and sends %j", (text, shown, sent) => {
    expect(shownCountedCents(text)).toBe(shown);
    expect(countedCentsToSend(text)).toBe(sent);
  });
});

describe("texts of the page", () => {
  it.each([
    ["closed", "English", "closed"],
    ["closed", "Spanish", "cerrado"],
    ["open", "Spanish", "abierto"],
    ["Open", "Spanish", "Open"],
  ] as const)("status %s in %s reads %s", (status, language, shown) => {
    expect(statusLabel(status, language)).toBe(shown);
  });

  it("translates the known core refusals in Spanish only, each on its own path", () => {
    const notFound = "Weekly batch was not found.";
    expect(shownReopenError(notFound, "Spanish")).toBe("No se encontró el lote semanal.");
    expect(shownCloseError(notFound, "Spanish")).toBe(notFound);
    expect(shownReopenError(notFound, "English")).toBe(notFound);
    expect(shownReopenError("Only closed weekly batches can be reopened.", "Spanish")).toBe(
      "Solo se pueden reabrir lotes semanales que estén cerrados.",
    );
    const note = "A closing note is required when counted total does not match registered total.";
    expect(shownCloseError(note, "Spanish")).toBe(
      "Cuando el total contado no coincide con el total registrado, escribe una nota explicando la diferencia.",
    );
    expect(shownCloseError(note, "English")).toBe(note);
    expect(shownCloseError("This weekly batch is already closed.", "Spanish")).toBe("This weekly batch is already closed.");
  });
});
