// Spanish renderings of a fixed set of the core's English refusals. The core
// writes its texts in English only; a page that translates some of them lists
// its rules, and every other text passes unchanged (in both languages).
//
// The English side of every rule comes from config/core-texts.json, the file
// the core's own texts are generated from: a page never copies a core text,
// so a reworded refusal cannot silently stop matching.
import texts from "../../config/core-texts.json";
import type { Language } from "./types";

/** The core's texts that pages match, by name; the same bytes the core answers. */
export const coreTexts: Readonly<typeof texts> = texts;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

export type CoreTextRule = (text: string) => string | null;

/** A text that must match exactly. */
export function exactRule(english: string, spanish: string): CoreTextRule {
  return (text) => (text === english ? spanish : null);
}

/**
 * "<english> <name>. Available: <a>. Requested: <r>." as a whole text, each
 * part at least one character; the name takes as much as it can while the rest
 * still matches, and the three parts are carried over as the core wrote them.
 */
export function balanceRule(english: string, spanish: string): CoreTextRule {
  const available = escapeRegExp(coreTexts.balanceAvailable);
  const requested = escapeRegExp(coreTexts.balanceRequested);
  const pattern = new RegExp(
    `^${escapeRegExp(english)} ([\\s\\S]+)${available}([\\s\\S]+)${requested}([\\s\\S]+)\\.$`,
  );
  return (text) => {
    const match = pattern.exec(text);
    return match ? `${spanish} ${match[1]}. Disponible: ${match[2]}. Solicitado: ${match[3]}.` : null;
  };
}

/** The first matching rule's Spanish text in Spanish; the text unchanged otherwise. */
export function translateCoreText(text: string, language: Language, rules: readonly CoreTextRule[]): string {
  if (language !== "Spanish") return text;
  for (const rule of rules) {
    const spanish = rule(text);
    if (spanish !== null) return spanish;
  }
  return text;
}
