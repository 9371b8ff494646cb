// What the Funds and Accounts pages share: the status cell, the confirmation
// prompt before archiving or reactivating, and the toggle itself.
import { uiLanguageOf } from "../../frame/navigation";
import type { Language } from "../../ground/types";
import type { AppState, AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";
import { catalogMessages } from "./labels";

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

export function languageNow(store: AppStore): Language {
  return uiLanguageOf(store.get().churchProfile);
}

interface ToggleTarget {
  id: number | null;
  name: string;
  status: string;
}

type PromptKey = keyof (typeof catalogMessages)["English"];

interface ToggleKind {
  error: "fundError" | "accountError";
  archive: { command: "archive_fund" | "archive_account"; prompt: PromptKey };
  reactivate: { command: "reactivate_fund" | "reactivate_account"; prompt: PromptKey };
  list: "funds" | "accounts";
  editing: (state: AppState) => number | null;
  cancelEdit: (store: AppStore) => void;
}

/**
 * Archives an active record or reactivates an archived one after the prompt
 * (a cancelled prompt sends nothing); the record being edited stops being edited.
 */
export function toggleArchive(store: AppStore, kind: ToggleKind, record: ToggleTarget): Promise<boolean> {
  const step = countsAsActive(record.status) ? kind.archive : kind.reactivate;
  store.patch({ [kind.error]: "" });
  if (!confirmationPrompt(promptText(catalogMessages[languageNow(store)][step.prompt], record.name))) {
    return Promise.resolve(false);
  }
  return run(store, {
    action: `${step.command}:${record.id}`,
    command: step.command,
    args: (state) => ({ input: { id: record.id }, sessionToken: state.sessionToken }),
    error: kind.error,
    success: (list) => {
      store.patch({ [kind.list]: list });
      if (kind.editing(store.get()) === record.id) kind.cancelEdit(store);
    },
  });
}
