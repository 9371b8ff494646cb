// The Settings page: church profile, users and the password change.
import { emptyNewUserForm, type NewUserForm } from "../ground/constants";
import type { ChurchProfile } from "../ground/types";
import { defineSlice } from "./slice";

export interface PasswordForm {
  currentPassword: string;
  newPassword: string;
  confirmPassword: string;
}

export interface EditingUser {
  fullName: string;
  role: string;
}

export const emptyPasswordForm: PasswordForm = { currentPassword: "", newPassword: "", confirmPassword: "" };
export const emptyEditingUser: EditingUser = { fullName: "", role: "Viewer" };

export interface SettingsState {
  profileForm: ChurchProfile | null;
  newUser: NewUserForm;
  editingUserId: number | null;
  editingUser: EditingUser;
  passwordForm: PasswordForm;
  profileError: string;
  profileSuccess: string;
  userManagementError: string;
  userManagementSuccess: string;
  passwordError: string;
  passwordSuccess: string;
}

export const settingsSlice = defineSlice<SettingsState>(
  {
    profileForm: null,
    newUser: emptyNewUserForm,
    editingUserId: null,
    editingUser: emptyEditingUser,
    passwordForm: emptyPasswordForm,
    profileError: "",
    profileSuccess: "",
    userManagementError: "",
    userManagementSuccess: "",
    passwordError: "",
    passwordSuccess: "",
  },
  // The profile form is filled again from the next sign-in's snapshot.
  [
    "profileForm",
    "newUser",
    "editingUserId",
    "editingUser",
    "passwordForm",
    "profileError",
    "profileSuccess",
    "userManagementError",
    "userManagementSuccess",
    "passwordError",
    "passwordSuccess",
  ],
);
