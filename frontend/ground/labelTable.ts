// Label tables: one table per screen or page area, the same keys in both
// languages. The Spanish table must name exactly the English keys: a missing
// or misspelt key fails to compile, and `labels[language].someKey` is checked.
//
//   export const fundsLabels = labelTable(
//     { title: "Funds", save: "Save fund" },
//     { title: "Fondos", save: "Guardar fondo" },
//   );
//   const labels = fundsLabels[language];
//
// Keep a page's tables in its `labels.ts`; a test checks every table found in
// such files for the same keys in both languages.
import type { Language } from "../ground/types";

export type LabelTable<K extends string> = Readonly<Record<Language, Readonly<Record<K, string>>>>;

export function labelTable<const K extends string>(
  english: Record<K, string>,
  spanish: NoInfer<Record<K, string>>,
): LabelTable<K> {
  return { English: english, Spanish: spanish };
}

/** The language type of a value that may hold any text: Spanish only when it says so exactly. */
export function languageOf(value: string | null | undefined): Language {
  return value === "Spanish" ? "Spanish" : "English";
}

/** The `lang` attribute of a page shown in a language. */
export function langAttribute(language: Language): string {
  return language === "Spanish" ? "es" : "en";
}
