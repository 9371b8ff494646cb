import { describe, expect, it } from "vitest";
import { translateRemittanceError } from "../translate";

describe("translateRemittanceError", () => {
  it.each([
    [
      "Insufficient fund balance for Missions. Available: $10.00. Requested: $25.00.",
      "Saldo insuficiente en el fondo Missions. Disponible: $10.00. Solicitado: $25.00.",
    ],
    [
      "Insufficient account balance for Main Checking. Available: -$3.05. Requested: $1250.00.",
      "Saldo insuficiente en la cuenta Main Checking. Disponible: -$3.05. Solicitado: $1250.00.",
    ],
    // The name takes as much as it can: a name with ". Available: " in it is carried whole.
    [
      "Insufficient fund balance for A. Available: B. Available: $1.00. Requested: $2.00.",
      "Saldo insuficiente en el fondo A. Available: B. Disponible: $1.00. Solicitado: $2.00.",
    ],
    ["Account was not found or is inactive.", "La cuenta no fue encontrada o está inactiva."],
    [
      "Each remittance line must choose a conference fund.",
      "Cada línea de la remesa debe seleccionar un fondo de conferencia.",
    ],
    [
      "Each remittance line amount must be greater than zero.",
      "Cada línea de la remesa debe tener una cantidad mayor que cero.",
    ],
    // Texts outside the five rules, or only partly matching one, stay English.
    ["Recipient is required.", "Recipient is required."],
    ["The fund 'Missions' is not an active conference fund.", "The fund 'Missions' is not an active conference fund."],
    ["Insufficient fund balance for . Available: $1.00. Requested: $2.00.", "Insufficient fund balance for . Available: $1.00. Requested: $2.00."],
    ["Insufficient fund balance for X. Available: $1.00. Requested: $2.00", "Insufficient fund balance for X. Available: $1.00. Requested: $2.00"],
    ["Account was not found or is inactive. ", "Account was not found or is inactive. "],
    ["Insufficient source fund balance for X. Available: $1.00. Requested: $2.00.", "Insufficient source fund balance for X. Available: $1.00. Requested: $2.00."],
  ])("in Spanish %j reads %j", (english, spanish) => {
    expect(translateRemittanceError(english, "Spanish")).toBe(spanish);
  });

  it("leaves every text unchanged in English", () => {
    const text = "Insufficient fund balance for Missions. Available: $10.00. Requested: $25.00.";
    expect(translateRemittanceError(text, "English")).toBe(text);
    expect(translateRemittanceError("Account was not found or is inactive.", "English")).toBe(
      "Account was not found or is inactive.",
    );
  });
});
