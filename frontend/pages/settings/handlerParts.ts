// What the Settings page's handlers share: the messages in the interface
// language in force, the checks' helpers, the texts each area empties and the
// confirmation prompt before an action that cannot be taken back.
import { uiLanguageOf } from "../../ground/navigation";
import type { AppState, AppStore, TextField } from "../../state";
import { settingsMessages } from "./labels";

export const messagesAt = (state: AppState) => settingsMessages[uiLanguageOf(state.churchProfile)];
export const blank = (text: string) => text.trim() === "";
// The web view counts a text's length in UTF-16 units, as the core's own check does.
export const tooShort = (password: string) => password.length < 8;

/** The web view's blocking OK/Cancel question. */
export function confirmationPrompt(text: string): boolean {
  return globalThis.confirm(text);
}

export const userTexts: TextField[] = ["userManagementError", "userManagementSuccess"];
export const passwordTexts: TextField[] = ["passwordError", "passwordSuccess"];
export const clearing = (fields: readonly TextField[]) =>
  Object.fromEntries(fields.map((field) => [field, ""])) as Partial<AppState>;

/**
 * An action asked in the confirmation prompt once its checks pass: its texts
 * are emptied, the first failing check is shown, Cancel ends it silently.
 */
export async function confirmedRun(
  store: AppStore,
  action: string,
  clear: readonly TextField[],
  error: TextField,
  check: (state: AppState) => string,
  prompt: (state: AppState) => string,
  send: () => Promise<boolean>,
): Promise<boolean> {
  if (store.isRunning(action)) return false;
  const state = store.get();
  store.patch(clearing(clear));
  const problem = check(state);
  if (problem !== "") {
    store.patch({ [error]: problem } as Partial<AppState>);
    return true;
  }
  if (!confirmationPrompt(prompt(state))) return true;
  return send();
}
