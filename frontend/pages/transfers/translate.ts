// The core's transfer refusals that the interface shows in Spanish.
import { balanceRule, coreTexts, exactRule, translateCoreText } from "../../ground/coreTexts";
import type { Language } from "../../ground/types";

const transferRules = [
  balanceRule(coreTexts.insufficientSourceFundBalanceFor, "Saldo insuficiente en el fondo de origen"),
  balanceRule(coreTexts.insufficientSourceAccountBalanceFor, "Saldo insuficiente en la cuenta de origen"),
  exactRule(coreTexts.sourceFundNotFound, "El fondo de origen no fue encontrado o está inactivo."),
  exactRule(coreTexts.destinationFundNotFound, "El fondo de destino no fue encontrado o está inactivo."),
  exactRule(coreTexts.sourceAccountNotFound, "La cuenta de origen no fue encontrada o está inactiva."),
  exactRule(coreTexts.destinationAccountNotFound, "La cuenta de destino no fue encontrada o está inactiva."),
];

export function translateTransferError(text: string, language: Language): string {
  return translateCoreText(text, language, transferRules);
}
