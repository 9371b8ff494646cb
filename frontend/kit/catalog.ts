// What the catalog pages (Funds, Accounts, Donors) show alike: the status
// cell, and the confirmation prompt before archiving or reactivating.
import type { Language } from "../ground/types";

/** The status as shown: translated in Spanish when it is one of the two the core writes. */
export function statusText(status: string, language: Language, labels: { active: string; inactive: string }): string {
  if (language !== "Spanish") return status;
  if (status === "Active") return labels.active;
  if (status === "Inactive") return labels.inactive;
  return status;
}

/** Whether the toggle archives (else it reactivates): the status, lower-cased, is "active". */
export function countsAsActive(status: string): boolean {
  return status.toLowerCase() === "active";
}

/** A prompt text with <name> replaced by the record's name in double quotes. */
export function promptText(template: string, name: string): string {
  return template.replace("<name>", `"${name}"`);
}

/** The web view's blocking OK/Cancel question. */
export function confirmationPrompt(text: string): boolean {
  return window.confirm(text);
}
