// What the Settings page's panels share: the label lookups of the values the
// core stores in English, the form helpers and the error lines' ids.
import type { FormEvent } from "react";
import { settingsMessages, type SettingsLabelKey, type settingsLabels } from "./labels";

export type Labels = (typeof settingsLabels)["English"];

export const languageKeys: Record<string, SettingsLabelKey> = { English: "english", Spanish: "spanish" };
export const dateFormatKeys: Record<string, SettingsLabelKey> = {
  Auto: "autoDateFormat",
  "MM/DD/YYYY": "monthDayYear",
  "DD/MM/YYYY": "dayMonthYear",
  "YYYY-MM-DD": "yearMonthDay",
};
export const roleKeys: Record<string, SettingsLabelKey> = { Admin: "admin", Treasurer: "treasurer", Viewer: "viewer" };

/** A known value by its label, any other value as it is. */
export function shown(keys: Record<string, SettingsLabelKey>, value: string, labels: Labels): string {
  return Object.prototype.hasOwnProperty.call(keys, value) ? labels[keys[value]] : value;
}

export const optionsOf = (keys: Record<string, SettingsLabelKey>, labels: Labels) =>
  Object.keys(keys).map((value) => ({ value, label: labels[keys[value]] }));

export const submitted = (action: () => void) => (event: FormEvent) => {
  event.preventDefault();
  action();
};

export const required = (label: string) => `${label} *`;

export const blank = (text: string) => text.trim() === "";
export const inEither = (text: string, key: keyof (typeof settingsMessages)["English"]) =>
  text !== "" && (text === settingsMessages.English[key] || text === settingsMessages.Spanish[key]);

// The error lines, and which fields the shown error is about (they are tied to its line).
export const errorIds = { profile: "settings-profile-error", user: "settings-user-error", password: "settings-password-error" };

export const tiedTo = (faults: ReadonlySet<string>, field: string, id: string) => (faults.has(field) ? id : undefined);
