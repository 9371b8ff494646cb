import { describe, expect, it } from "vitest";
import { translateCloseMonthError } from "../handlers";

describe("translateCloseMonthError", () => {
  it.each([
    [
      "This month has open weekly batches. Close all weekly batches before closing the month.",
      "No se puede cerrar el mes porque todavía hay lotes semanales abiertos. Cierra todos los lotes semanales de ese mes antes de cerrar el mes.",
    ],
    [
      "Cannot close month because some funds have negative balances: Building (-$25.00), Youth (-$1.00).",
      "No se puede cerrar el mes porque hay fondos con saldo negativo: Building (-$25.00), Youth (-$1.00).",
    ],
    [
      "Cannot close month because some accounts have negative balances: Savings (-$10.00).",
      "No se puede cerrar el mes porque hay cuentas con saldo negativo: Savings (-$10.00).",
    ],
    // An empty list, a text that only begins like a known one, and any other text stay English.
    ["Cannot close month because some funds have negative balances: .", null],
    ["Cannot close month because some funds have negative balances: A (-$1.00). Later text", null],
    ["This month is already closed.", null],
  ])("shows %j in Spanish", (text, spanish) => {
    expect(translateCloseMonthError(text, "Spanish")).toBe(spanish ?? text);
    expect(translateCloseMonthError(text, "English")).toBe(text);
  });
});
