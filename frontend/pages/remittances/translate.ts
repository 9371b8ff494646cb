// The core's remittance refusals that the interface shows in Spanish.
import { balanceRule, exactRule, translateCoreText } from "../../frame/coreTexts";
import type { Language } from "../../ground/types";

const remittanceRules = [
  balanceRule("Insufficient fund balance for", "Saldo insuficiente en el fondo"),
  balanceRule("Insufficient account balance for", "Saldo insuficiente en la cuenta"),
  exactRule("Account was not found or is inactive.", "La cuenta no fue encontrada o está inactiva."),
  exactRule(
    "Each remittance line must choose a conference fund.",
    "Cada línea de la remesa debe seleccionar un fondo de conferencia.",
  ),
  exactRule(
    "Each remittance line amount must be greater than zero.",
    "Cada línea de la remesa debe tener una cantidad mayor que cero.",
  ),
];

export function translateRemittanceError(text: string, language: Language): string {
  return translateCoreText(text, language, remittanceRules);
}
