// The Settings page's handlers: the church profile and logo, the user
// accounts and the signed-in user's password and recovery key. Each message
// is in the interface language in force when its action started; the user
// administration's own checks and messages are English in both languages.
import { emptyNewUserForm } from "../../frame/constants";
import { coreTexts } from "../../frame/coreTexts";
import { recoveryKeyNotices } from "../../frame/entry/labels";
import { uiLanguageOf } from "../../frame/navigation";
import type { UserAccount } from "../../frame/types";
import { openFile } from "../../shell";
import { emptiedMessages, type AppState, type AppStore, type TextField } from "../../state";
import { emptyEditingUser, emptyPasswordForm } from "../../state/settings";
import { errorText, run } from "../../state/run";
import "./commands";
import { recoveryKeyRotatedSpanish, settingsMessages } from "./labels";

const messagesAt = (state: AppState) => settingsMessages[uiLanguageOf(state.churchProfile)];
const blank = (text: string) => text.trim() === "";
// The web view counts a text's length in UTF-16 units, as the core's own check does.
const tooShort = (password: string) => password.length < 8;

/** The web view's blocking OK/Cancel question. */
export function confirmationPrompt(text: string): boolean {
  return globalThis.confirm(text);
}

const userTexts: TextField[] = ["userManagementError", "userManagementSuccess"];
const passwordTexts: TextField[] = ["passwordError", "passwordSuccess"];
const clearing = (fields: readonly TextField[]) =>
  Object.fromEntries(fields.map((field) => [field, ""])) as Partial<AppState>;

/**
 * An action asked in the confirmation prompt once its checks pass: its texts
 * are emptied, the first failing check is shown, Cancel ends it silently.
 */
async function confirmedRun(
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

// ---------- Church profile ----------

export function handleProfileSubmit(store: AppStore): Promise<boolean> {
  if (store.get().profileForm === null) {
    store.patch({ profileError: "", profileSuccess: "" });
    return Promise.resolve(false);
  }
  return run(store, {
    action: "save-church-profile",
    clear: ["profileError", "profileSuccess"],
    check: (state) => {
      const form = state.profileForm!;
      const missing = [form.churchName, form.address, form.city, form.state, form.zipCode].some(blank);
      return missing ? messagesAt(state).profileRequired : "";
    },
    command: "update_church_profile",
    args: (state) => ({ input: state.profileForm!, sessionToken: state.sessionToken }),
    error: "profileError",
    // A new language empties every line written in the old one; the page's own
    // texts are drawn again in the new one, its saved line among them.
    success: (profile, started) => {
      const languageChanged = uiLanguageOf(profile) !== uiLanguageOf(started.churchProfile);
      return {
        ...(languageChanged ? emptiedMessages() : {}),
        churchProfile: profile,
        profileForm: profile,
        profileSuccess: settingsMessages[uiLanguageOf(profile)].profileSaved,
      };
    },
  });
}

export const logoFilters = [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "gif", "svg"] }];

/** Copies a chosen image into the logos folder; the form points at the copy until the profile is saved. */
export function handleLogoChoose(store: AppStore): Promise<boolean> {
  if (store.get().profileForm === null) return Promise.resolve(false);
  return store.exclusive("choose-logo", async () => {
    const started = store.get();
    let sourcePath: string | null;
    try {
      sourcePath = await openFile(logoFilters);
    } catch (error) {
      store.patch({ profileError: errorText(error) });
      return;
    }
    if (!sourcePath) return;
    await run(store, {
      action: "save-church-logo",
      command: "save_church_logo",
      args: (state) => ({ sourcePath: sourcePath!, sessionToken: state.sessionToken }),
      error: "profileError",
      success: (logoPath) => {
        const form = store.get().profileForm;
        return {
          ...(form ? { profileForm: { ...form, logoPath } } : {}),
          profileSuccess: messagesAt(started).logoCopied,
        };
      },
    });
  });
}

// ---------- Users ----------

export function loadUsers(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "load-users",
    clear: ["userManagementError"],
    command: "list_users",
    args: (state) => ({ sessionToken: state.sessionToken }),
    error: "userManagementError",
    success: (users) => ({ users }),
  });
}

export function handleUserCreate(store: AppStore): Promise<boolean> {
  return run(store, {
    action: "create-user",
    emptiesForm: "newUser",
    clear: userTexts,
    check: ({ newUser }) => {
      if (blank(newUser.fullName) || blank(newUser.username)) return coreTexts.userNamesRequired;
      if (tooShort(newUser.password)) return coreTexts.userPasswordTooShort;
      return "";
    },
    command: "create_user",
    args: (state) => ({ input: state.newUser, sessionToken: state.sessionToken }),
    error: "userManagementError",
    success: (users) => ({ users, newUser: emptyNewUserForm, userManagementSuccess: "User created successfully." }),
  });
}

export function handleUserDeactivate(store: AppStore, user: UserAccount): Promise<boolean> {
  const action = `deactivate-user:${user.id}`;
  return confirmedRun(
    store,
    action,
    userTexts,
    "userManagementError",
    (state) => {
      if (!user.isActive) return "That user is already inactive.";
      if (state.user !== null && user.username === state.user.username) {
        return coreTexts.ownDeactivation;
      }
      return "";
    },
    () => `Deactivate user ${user.username}? They will no longer be able to sign in.`,
    () =>
      run(store, {
        action,
        command: "deactivate_user",
        args: (state) => ({ input: { id: user.id }, sessionToken: state.sessionToken }),
        error: "userManagementError",
        success: (users) => ({ users, userManagementSuccess: `User ${user.username} was deactivated.` }),
      }),
  );
}

export function handleUserReactivate(store: AppStore, user: UserAccount): Promise<boolean> {
  return run(store, {
    action: `reactivate-user:${user.id}`,
    clear: userTexts,
    check: () => (user.isActive ? "That user is already active." : ""),
    command: "reactivate_user",
    args: (state) => ({ input: { id: user.id }, sessionToken: state.sessionToken }),
    error: "userManagementError",
    success: (users) => ({ users, userManagementSuccess: `User ${user.username} was reactivated.` }),
  });
}

export function handleUserEditStart(store: AppStore, user: UserAccount): void {
  store.patch({
    ...clearing(userTexts),
    editingUserId: user.id,
    editingUser: { fullName: user.fullName, role: user.role },
  });
}

export function handleUserEditCancel(store: AppStore): void {
  store.patch({ editingUserId: null, editingUser: emptyEditingUser });
}

export function handleUserUpdate(store: AppStore): Promise<boolean> {
  if (store.get().editingUserId === null) {
    store.patch(clearing(userTexts));
    return Promise.resolve(false);
  }
  return run(store, {
    action: "update-user",
    clear: userTexts,
    check: ({ editingUser }) => (blank(editingUser.fullName) ? coreTexts.fullNameRequired : ""),
    command: "update_user",
    args: (state) => ({
      input: { id: state.editingUserId!, fullName: state.editingUser.fullName, role: state.editingUser.role },
      sessionToken: state.sessionToken,
    }),
    error: "userManagementError",
    success: (users) => ({
      users,
      editingUserId: null,
      editingUser: emptyEditingUser,
      userManagementSuccess: "User updated successfully.",
    }),
  });
}

// ---------- Security ----------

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
