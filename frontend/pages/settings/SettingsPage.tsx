// The Settings page (Admins only): the church profile card and its form with
// the logo, the user accounts, and the signed-in user's password and
// recovery key. A view: every change goes out through the callbacks; each
// concern's panel is in its own file.
import type { NewUserForm } from "../../ground/constants";
import type { ChurchProfile, Language, UserAccount } from "../../ground/types";
import type { EditingUser, PasswordForm as PasswordFormFields } from "../../state";
import { settingsLabels } from "./labels";
import { PasswordForm } from "./PasswordForm";
import { ProfileCard, ProfileForm } from "./ProfilePanels";
import { RecoveryKeyPart } from "./RecoveryKeyPart";
import { UsersPanel } from "./UsersPanel";
import "./settings.css";

export interface SettingsPageProps {
  language: Language;
  profile: ChurchProfile | null;
  error: string;
  success: string;
  passwordForm: PasswordFormFields;
  passwordError: string;
  passwordSuccess: string;
  users: readonly UserAccount[];
  newUser: NewUserForm;
  editingUserId: number | null;
  editingUser: EditingUser;
  userManagementError: string;
  userManagementSuccess: string;
  onProfileChange: (profile: ChurchProfile) => void;
  onNewUserChange: (newUser: NewUserForm) => void;
  onEditingUserChange: (editingUser: EditingUser) => void;
  onPasswordFormChange: (passwordForm: PasswordFormFields) => void;
  onLoadUsers: () => void;
  onCreateUser: () => void;
  onDeactivateUser: (user: UserAccount) => void;
  onReactivateUser: (user: UserAccount) => void;
  onStartEditingUser: (user: UserAccount) => void;
  onCancelEditingUser: () => void;
  onUpdateUser: () => void;
  onPasswordSubmit: () => void;
  onRotatePasswordRecoveryKey: () => void;
  onChooseLogo: () => void;
  onSubmit: () => void;
}

export function SettingsPage(props: SettingsPageProps) {
  const { language, profile } = props;
  const labels = settingsLabels[language];

  if (profile === null) {
    return (
      <section className="panel page-panel">
        <p>{labels.loading}</p>
      </section>
    );
  }

  return (
    <>
      <ProfileCard profile={profile} labels={labels} language={language} />
      <ProfileForm
        labels={labels}
        profile={profile}
        error={props.error}
        success={props.success}
        onProfileChange={props.onProfileChange}
        onChooseLogo={props.onChooseLogo}
        onSubmit={props.onSubmit}
      />
      <UsersPanel {...props} labels={labels} />
      <section className="panel form-panel security-panel">
        <PasswordForm
          labels={labels}
          passwordForm={props.passwordForm}
          passwordError={props.passwordError}
          passwordSuccess={props.passwordSuccess}
          onPasswordFormChange={props.onPasswordFormChange}
          onPasswordSubmit={props.onPasswordSubmit}
        />
        <hr />
        <RecoveryKeyPart labels={labels} onRotate={props.onRotatePasswordRecoveryKey} />
      </section>
    </>
  );
}
