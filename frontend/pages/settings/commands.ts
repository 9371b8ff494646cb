// The commands the Settings page sends.
import type { SessionArgs } from "../../commands";
import type { NewUserForm } from "../../ground/constants";
import type { ChurchProfile, RecoveryKeyResult, UserAccount } from "../../ground/types";

export interface UpdateUserInput {
  id: number;
  fullName: string;
  role: string;
}

export interface UserIdInput {
  id: number;
}

export interface ChangePasswordInput {
  username: string;
  currentPassword: string;
  newPassword: string;
}

declare module "../../commands" {
  interface Commands {
    update_church_profile: { args: SessionArgs & { input: ChurchProfile }; answer: ChurchProfile };
    save_church_logo: { args: SessionArgs & { sourcePath: string }; answer: string };
    list_users: { args: SessionArgs; answer: UserAccount[] };
    create_user: { args: SessionArgs & { input: NewUserForm }; answer: UserAccount[] };
    update_user: { args: SessionArgs & { input: UpdateUserInput }; answer: UserAccount[] };
    deactivate_user: { args: SessionArgs & { input: UserIdInput }; answer: UserAccount[] };
    reactivate_user: { args: SessionArgs & { input: UserIdInput }; answer: UserAccount[] };
    change_password: { args: SessionArgs & { input: ChangePasswordInput }; answer: string };
    rotate_password_recovery_key: { args: SessionArgs; answer: RecoveryKeyResult };
  }
}
