// A new recovery key for the signed-in user, asked first; the key is shown
// once, in the recovery-key dialog.
import { uiLanguageOf } from "../../ground/navigation";
import { recoveryKeyNotices } from "../../kit/labels";
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";
import { confirmedRun, messagesAt, passwordTexts } from "./handlerParts";
import { recoveryKeyRotatedSpanish } from "./labels";

export function handleRecoveryKeyRotate(store: AppStore): Promise<boolean> {
  const action = "rotate-recovery-key";
  return confirmedRun(
    store,
    action,
    passwordTexts,
    "passwordError",
    () => "",
    (state) => messagesAt(state).rotatePrompt,
    () =>
      run(store, {
        action,
        command: "rotate_password_recovery_key",
        args: (state) => ({ sessionToken: state.sessionToken }),
        error: "passwordError",
        success: (result, started) => {
          const language = uiLanguageOf(started.churchProfile);
          const notice = recoveryKeyNotices[language];
          return {
            passwordSuccess: language === "Spanish" ? recoveryKeyRotatedSpanish : result.message,
            recoveryKeyNotice: { recoveryKey: result.recoveryKey, title: notice.newTitle, message: notice.newMessage },
          };
        },
      }),
  );
}
