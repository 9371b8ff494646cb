// The line that tells the user the window was restarted after its page ended
// unexpectedly (the window reloads the page with `restarted` in its address;
// the page keeps nothing in web storage, so the address is all it has). It
// shows on the entry screens until a user is in, and not again after a later
// sign-out.
import type { Language } from "../../ground/types";
import { restartNoticeLabels } from "./labels";

let restartNoticePending = hasRestartMarker(globalThis.location?.search ?? "");

export function hasRestartMarker(search: string): boolean {
  return new URLSearchParams(search).has("restarted");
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
