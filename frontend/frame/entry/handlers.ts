// The handlers of the entry screens. Each is one action: a second activation
// while its call runs is ignored. A change to a form's field clears that
// form's message lines, so no text about an earlier attempt stays on screen.
import { emptyRecoveryForm, legalTermsVersion, type RecoveryForm, type SetupForm } from "../../ground/constants";
import { uiLanguageOf } from "../../ground/navigation";
import { applySessionSnapshot, resolveEntryScreen } from "../operations";
import { sectionNamed } from "../../pages/registry";
import type { Language } from "../../ground/types";
import type { AppStore, LoginData } from "../../state";
import { run } from "../../state/run";
import { firstFailure, recoveryChecks, setupChecks } from "./checks";
import { entryChurch } from "./RestartNotice";
import { recoveryKeyNotices } from "../../kit/labels";
import { legalMessages, recoverySuccessSpanish } from "./labels";

export function setLegalLanguage(store: AppStore, legalLanguage: Language): void {
  store.patch({ legalLanguage, legalError: "" });
}

export function setLegalAccepted(store: AppStore, legalAccepted: boolean): void {
  store.patch({ legalAccepted, legalError: "" });
}

export function handleLegalAccept(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "legal-accept",
    clear: ["legalError"],
    check: (state) => (state.legalAccepted ? "" : legalMessages[state.legalLanguage].notTicked),
    command: "accept_legal_terms",
    args: (state) => ({ input: { termsVersion: legalTermsVersion, language: state.legalLanguage, accepted: true } }),
    error: "legalError",
    success: async (recorded, started) => {
      if (recorded !== true) return { legalError: legalMessages[started.legalLanguage].notRecorded };
      return { appScreen: await resolveEntryScreen() };
    },
  });
}

export function handleLegalDecline(store: AppStore): Promise<boolean> {
  const language = store.get().legalLanguage;
  return run(store, {
    action: "legal-decline",
    clear: ["legalError"],
    command: "quit_app",
    args: () => ({}),
    error: "legalError",
    errorText: (text) => legalMessages[language].quitFailed.replace("{error}", text),
  });
}

export function handleSetupFieldChange(store: AppStore, field: keyof SetupForm, value: string): void {
  store.patch((current) => ({ setupData: { ...current.setupData, [field]: value }, setupError: "" }));
}

export function handleSetupSubmit(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "setup-submit",
    clear: ["setupError"],
    check: (state) => firstFailure(setupChecks, state.setupData),
    command: "create_initial_setup",
    args: (state) => {
      const { confirmPassword: _confirm, ...input } = state.setupData;
      return { input };
    },
    error: "setupError",
    success: (snapshot, started) => {
      applySessionSnapshot(store, snapshot);
      return { loginData: { username: started.setupData.username.trim(), password: "" }, appScreen: "login" };
    },
  });
}

export function setLoginData(store: AppStore, loginData: LoginData): void {
  store.patch({ loginData, loginError: "" });
}

/** The section a sign-in opens. */
const firstSection = "Dashboard";

export function handleLoginSubmit(store: AppStore): Promise<boolean> {
  // Its page's code is fetched while the sign-in runs, so that the page
  // draws as soon as the answer is in (a failed fetch shows when it is drawn).
  sectionNamed(firstSection)?.page.load().catch(() => undefined);
  return run(store, {
    action: "login-submit",
    clear: ["loginError"],
    command: "login",
    args: (state) => ({ input: state.loginData }),
    error: "loginError",
    success: (snapshot) => {
      applySessionSnapshot(store, snapshot);
      return { activeSection: firstSection, appScreen: "dashboard" };
    },
  });
}

export function setRecoveryForm(store: AppStore, recoveryForm: RecoveryForm): void {
  store.patch({ recoveryForm, recoveryError: "", recoveryMessage: "" });
}

export function handleRecoverySubmit(store: AppStore): Promise<boolean> {
  const language = entryChurch(store.get().churchProfile)?.language ?? uiLanguageOf(null);
  return run(store, {
    action: "recovery-submit",
    clear: ["recoveryError", "recoveryMessage"],
    check: (state) => firstFailure(recoveryChecks(language), state.recoveryForm),
    command: "reset_password_with_recovery",
    args: ({ recoveryForm: form }) => ({
      input: { username: form.username, recoveryKey: form.recoveryKey, newPassword: form.newPassword },
    }),
    error: "recoveryError",
    success: (result, started) => {
      const notice = recoveryKeyNotices[language];
      return {
        // The sign-in form now holds the reset account: an earlier refusal there no longer applies.
        loginData: { username: started.recoveryForm.username.trim(), password: "" },
        loginError: "",
        recoveryForm: emptyRecoveryForm,
        recoveryMessage: language === "Spanish" ? recoverySuccessSpanish : result.message,
        recoveryKeyNotice: { recoveryKey: result.recoveryKey, title: notice.newTitle, message: notice.newMessage },
      };
    },
  });
}
