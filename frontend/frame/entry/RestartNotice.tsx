// The line that tells the user the window was restarted after its page ended
// unexpectedly (the window reloads the page with `restarted` in its address;
// the page keeps nothing in web storage, so the address is all it has). It
// shows on the entry screens until a user is in, and not again after a later
// sign-out. The window names the church and its language beside the marker,
// so that the entry screens are the church's own, as after a sign-out.
import { uiLanguageOf } from "../../ground/navigation";
import type { ChurchProfile, Language } from "../../ground/types";
import { restartNoticeLabels } from "./labels";

const startSearch = globalThis.location?.search ?? "";
let restartNoticePending = hasRestartMarker(startSearch);
const churchAtRestart = restartedChurchOf(startSearch);

export function hasRestartMarker(search: string): boolean {
  return new URLSearchParams(search).has("restarted");
}

/** The church the entry screens name, and the language they speak. */
export interface EntryChurch {
  name: string;
  language: Language;
}

/** The church a restart's address names, or null (no restart, or no church set up). */
export function restartedChurchOf(search: string): EntryChurch | null {
  const params = new URLSearchParams(search);
  const name = params.get("church") ?? "";
  if (!params.has("restarted") || name === "") return null;
  return { name, language: params.get("language") === "Spanish" ? "Spanish" : "English" };
}

/**
 * The church of the entry screens: the profile held since a sign-in, else the
 * one the window named at a restart, else none (English, under the program's name).
 */
export function entryChurch(profile: ChurchProfile | null | undefined): EntryChurch | null {
  if (profile) return { name: profile.churchName, language: uiLanguageOf(profile) };
  return churchAtRestart;
}

export function restartNoticeShown(): boolean {
  return restartNoticePending;
}

/** Once a user is signed in, the restart is old news. */
export function dismissRestartNotice(): void {
  restartNoticePending = false;
}

export function RestartNotice({ language }: { language: Language }) {
  if (!restartNoticePending) return null;
  return (
    <p className="error-message restart-notice" role="alert">
      {restartNoticeLabels[language].text}
    </p>
  );
}
