// The Settings page (Admins only): the church profile card and its form with
// the logo, the user accounts, and the signed-in user's password and
// recovery key. A view: every change goes out through the callbacks; each
// concern's panel is in its own file.
import type { ChurchProfile, Language } from "../../ground/types";
import type { PasswordForm as PasswordFormFields } from "../../state";
import { settingsLabels } from "./labels";
import { PasswordForm } from "./PasswordForm";
import { ProfileCard, ProfileForm } from "./ProfilePanels";
import { RecoveryKeyPart } from "./RecoveryKeyPart";
import { UsersPanel, type UsersPanelProps } from "./UsersPanel";
import "./settings.css";

/** The page's props: the users panel's, and the profile's and the password's beside them. */
export interface SettingsPageProps extends Omit<UsersPanelProps, "labels"> {
  language: Language;
  profile: ChurchProfile | null;
  error: string;
  success: string;
  passwordForm: PasswordFormFields;
  passwordError: string;
  passwordSuccess: string;
  onProfileChange: (profile: ChurchProfile) => void;
  onPasswordFormChange: (passwordForm: PasswordFormFields) => void;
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
