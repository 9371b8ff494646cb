import { describe, expect, it } from "vitest";
import { emptyRemittanceForm, type RemittanceForm } from "../../../ground/constants";
import { remittanceBatchInput } from "../handlers";

const line = (fund: string, amount: string, notes = "") => ({ fund, amount, notes });
const form = (changes: Partial<RemittanceForm>): RemittanceForm => ({
  ...emptyRemittanceForm(),
  date: "03/10/2026",
  account: "Main Checking",
  recipient: "Conference",
  lines: [line("Missions", "25")],
  ...changes,
});

describe("remittanceBatchInput: the checks in the order the user meets them", () => {
  it.each([
    // Each case is at fault from its step on, so only the first fault may show.
    ["an unreadable date", { date: "31/31/2026", account: "", recipient: " " }, "Enter a valid date using MM/DD/YYYY."],
    ["no account", { account: "", recipient: " " }, "Select the account used for this remittance."],
    ["a recipient of blanks", { recipient: "   ", lines: [line("", "")] }, "Enter the remittance recipient."],
    ["only empty lines", { lines: [line("", ""), line(" ", "0")] }, "Add at least one fund line for this remittance."],
    ["a line with only notes", { lines: [line("", "", "check 12"), line("Missions", "x")] }, "Each line must have a selected fund."],
    ["a fund with amount 0", { lines: [line("Missions", "0")] }, "Each line must have a valid amount greater than zero."],
    ["a fund with less than a cent", { lines: [line("Missions", "0.004")] }, "Each line must have a valid amount greater than zero."],
    ["a fund with an unreadable amount", { lines: [line("Missions", "abc")] }, "Each line must have a valid amount greater than zero."],
    // The second kept line is looked at only after the first passed.
    ["a good line, then a line without fund", { lines: [line("Missions", "5"), line("", "7")] }, "Each line must have a selected fund."],
  ])("%s", (_case, changes, message) => {
    expect(remittanceBatchInput(form(changes), "Auto", "English")).toEqual({ error: message });
  });

  it("speaks the interface language", () => {
    expect(remittanceBatchInput(form({ date: "x" }), "Auto", "Spanish")).toEqual({
      error: "Escribe una fecha válida con el formato DD/MM/YYYY.",
    });
    expect(remittanceBatchInput(form({ account: "" }), "Auto", "Spanish")).toEqual({
      error: "Selecciona la cuenta usada para la remesa.",
    });
    expect(remittanceBatchInput(form({ lines: [line("", "")] }), "Auto", "Spanish")).toEqual({
      error: "Agrega al menos una línea de fondo para esta remesa.",
    });
    expect(remittanceBatchInput(form({ lines: [line("Missions", "0")] }), "Auto", "Spanish")).toEqual({
      error: "Cada línea debe tener una cantidad válida mayor que cero.",
    });
  });

  it("drops empty lines and sends the rest untrimmed, the date as ISO", () => {
    const result = remittanceBatchInput(
      form({
        date: "10/03/2026",
        recipient: " Conference ",
        reference: "   ",
        notes: " March ",
        lines: [line("", ""), line("Missions", "$25", " x "), line("", "0"), line("Youth", "1,234.50")],
      }),
      "DD/MM/YYYY",
      "English",
    );
    expect(result).toEqual({
      input: {
        date: "2026-03-10",
        account: "Main Checking",
        recipient: " Conference ",
        reference: "   ",
        notes: " March ",
        lines: [
          { fund: "Missions", amountCents: 2500, notes: " x " },
          { fund: "Youth", amountCents: 123450, notes: "" },
        ],
      },
    });
  });
});
