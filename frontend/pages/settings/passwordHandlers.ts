// The signed-in user's password change.
import type { AppStore } from "../../state";
import { emptyPasswordForm } from "../../state/settings";
import { run } from "../../state/run";
import "./commands";
import { messagesAt, passwordTexts, tooShort } from "./handlerParts";

export function handlePasswordSubmit(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "change-password",
    emptiesForm: "passwordForm",
    clear: passwordTexts,
    check: (state) => {
      const form = state.passwordForm;
      if (state.user === null) return "No logged-in user found.";
      if (tooShort(form.newPassword)) return messagesAt(state).newPasswordShort;
      if (form.newPassword !== form.confirmPassword) return messagesAt(state).passwordMismatch;
      return "";
    },
    command: "change_password",
    args: (state) => ({
      input: {
        username: state.user!.username,
        currentPassword: state.passwordForm.currentPassword,
        newPassword: state.passwordForm.newPassword,
      },
      sessionToken: state.sessionToken,
    }),
    error: "passwordError",
    success: (message) => ({ passwordForm: emptyPasswordForm, passwordSuccess: message }),
  });
}
