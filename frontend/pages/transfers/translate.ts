// The core's transfer refusals that the interface shows in Spanish.
import { balanceRule, exactRule, translateCoreText } from "../../frame/coreTexts";
import type { Language } from "../../ground/types";

const transferRules = [
  balanceRule("Insufficient source fund balance for", "Saldo insuficiente en el fondo de origen"),
  balanceRule("Insufficient source account balance for", "Saldo insuficiente en la cuenta de origen"),
  exactRule("Source fund was not found or is inactive.", "El fondo de origen no fue encontrado o está inactivo."),
  exactRule("Destination fund was not found or is inactive.", "El fondo de destino no fue encontrado o está inactivo."),
  exactRule("Source account was not found or is inactive.", "La cuenta de origen no fue encontrada o está inactiva."),
  exactRule(
    "Destination account was not found or is inactive.",
    "La cuenta de destino no fue encontrada o está inactiva.",
  ),
];

export function translateTransferError(text: string, language: Language): string {
  return translateCoreText(text, language, transferRules);
}
