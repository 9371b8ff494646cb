// The core's remittance refusals that the interface shows in Spanish.
import { balanceRule, coreTexts, exactRule, translateCoreText } from "../../ground/coreTexts";
import type { Language } from "../../ground/types";

const remittanceRules = [
  balanceRule(coreTexts.insufficientFundBalanceFor, "Saldo insuficiente en el fondo"),
  balanceRule(coreTexts.insufficientAccountBalanceFor, "Saldo insuficiente en la cuenta"),
  exactRule(coreTexts.accountNotFoundOrInactive, "La cuenta no fue encontrada o está inactiva."),
  exactRule(coreTexts.lineFundRequired, "Cada línea de la remesa debe seleccionar un fondo de conferencia."),
  exactRule(coreTexts.lineAmountNotPositive, "Cada línea de la remesa debe tener una cantidad mayor que cero."),
];

export function translateRemittanceError(text: string, language: Language): string {
  return translateCoreText(text, language, remittanceRules);
}
