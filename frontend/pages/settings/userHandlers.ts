// The user accounts: listing, creating, editing, deactivating and
// reactivating them. Their checks and messages are English in both languages.
import { coreTexts } from "../../ground/coreTexts";
import { emptyNewUserForm } from "../../ground/constants";
import type { UserAccount } from "../../ground/types";
import type { AppStore } from "../../state";
import { emptyEditingUser } from "../../state/settings";
import { run } from "../../state/run";
import "./commands";
import { blank, clearing, confirmedRun, tooShort, userTexts } from "./handlerParts";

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
