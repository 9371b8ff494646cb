// The Settings section: the page fed from the state, its callbacks wired to the handlers.
import type { PageProps } from "../types";
import {
  handleLogoChoose,
  handlePasswordSubmit,
  handleProfileSubmit,
  handleRecoveryKeyRotate,
  handleUserCreate,
  handleUserDeactivate,
  handleUserEditCancel,
  handleUserEditStart,
  handleUserReactivate,
  handleUserUpdate,
  loadUsers,
} from "./handlers";
import { SettingsPage } from "./SettingsPage";

export function SettingsRoute({ app }: PageProps) {
  const { state, store } = app;
  return (
    <SettingsPage
      language={app.language}
      profile={state.profileForm}
      error={state.profileError}
      success={state.profileSuccess}
      passwordForm={state.passwordForm}
      passwordError={state.passwordError}
      passwordSuccess={state.passwordSuccess}
      users={state.users}
      newUser={state.newUser}
      editingUserId={state.editingUserId}
      editingUser={state.editingUser}
      userManagementError={state.userManagementError}
      userManagementSuccess={state.userManagementSuccess}
      onProfileChange={(profileForm) => store.patch({ profileForm })}
      onNewUserChange={(newUser) => store.patch({ newUser })}
      onEditingUserChange={(editingUser) => store.patch({ editingUser })}
      onPasswordFormChange={(passwordForm) => store.patch({ passwordForm })}
      onLoadUsers={() => void loadUsers(store)}
      onCreateUser={() => void handleUserCreate(store)}
      onDeactivateUser={(user) => void handleUserDeactivate(store, user)}
      onReactivateUser={(user) => void handleUserReactivate(store, user)}
      onStartEditingUser={(user) => handleUserEditStart(store, user)}
      onCancelEditingUser={() => handleUserEditCancel(store)}
      onUpdateUser={() => void handleUserUpdate(store)}
      onPasswordSubmit={() => void handlePasswordSubmit(store)}
      onRotatePasswordRecoveryKey={() => void handleRecoveryKeyRotate(store)}
      onChooseLogo={() => void handleLogoChoose(store)}
      onSubmit={() => void handleProfileSubmit(store)}
    />
  );
}
