// What the Funds and Accounts pages share: archiving or reactivating a record
// after the prompt (the status cell and the prompt are in kit/catalog.ts).
import { uiLanguageOf } from "../../ground/navigation";
import type { Language } from "../../ground/types";
import { confirmationPrompt, countsAsActive, promptText } from "../../kit/catalog";
import type { AppState, AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";
import { catalogMessages } from "./labels";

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
