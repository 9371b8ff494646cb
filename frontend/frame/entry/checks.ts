// The client checks of the setup and recovery forms, in their order, each with
// the fields it is about (those fields are tied to the error line while its
// text is shown).
import type { Language } from "../../ground/types";
import type { RecoveryForm, SetupForm } from "../../ground/constants";
import { recoveryMessages } from "./labels";

export interface FormCheck<F> {
  fields: readonly (keyof F)[];
  text: string;
  fails: (form: F) => boolean;
}

const blank = (text: string) => text.trim() === "";

// The web view counts a text's length in UTF-16 units, as the core's own check does.
const shortPassword = (text: string) => text.length < 8;

/** The setup form's checks; their texts stay English whatever the form's language. */
export const setupChecks: readonly FormCheck<SetupForm>[] = [
  {
    fields: ["churchName", "address"],
    text: "Church name and address are required.",
    fails: (f) => blank(f.churchName) || blank(f.address),
  },
  {
    fields: ["city", "state", "zipCode"],
    text: "City, state, and ZIP code are required.",
    fails: (f) => blank(f.city) || blank(f.state) || blank(f.zipCode),
  },
  {
    fields: ["fullName", "username"],
    text: "Full name and username are required.",
    fails: (f) => blank(f.fullName) || blank(f.username),
  },
  { fields: ["password"], text: "Password must be at least 8 characters.", fails: (f) => shortPassword(f.password) },
  {
    fields: ["password", "confirmPassword"],
    text: "Passwords do not match.",
    fails: (f) => f.password !== f.confirmPassword,
  },
];

export function recoveryChecks(language: Language): readonly FormCheck<RecoveryForm>[] {
  const texts = recoveryMessages[language];
  return [
    { fields: ["username"], text: texts.username, fails: (f) => blank(f.username) },
    { fields: ["recoveryKey"], text: texts.recoveryKey, fails: (f) => blank(f.recoveryKey) },
    { fields: ["newPassword"], text: texts.short, fails: (f) => shortPassword(f.newPassword) },
    {
      fields: ["newPassword", "confirmPassword"],
      text: texts.mismatch,
      fails: (f) => f.newPassword !== f.confirmPassword,
    },
  ];
}

/** The text of the first failing check, or an empty text. */
export function firstFailure<F>(checks: readonly FormCheck<F>[], form: F): string {
  return checks.find((check) => check.fails(form))?.text ?? "";
}

/** The fields the shown error is about: those of the check with that text, else none. */
export function faultFields<F>(checks: readonly FormCheck<F>[], shown: string): ReadonlySet<keyof F> {
  return new Set(shown === "" ? [] : (checks.find((check) => check.text === shown)?.fields ?? []));
}
