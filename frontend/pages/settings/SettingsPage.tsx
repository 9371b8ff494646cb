// The Settings page (Admins only): the church profile card and its form with
// the logo, the user accounts, and the signed-in user's password and
// recovery key. A view: every change goes out through the callbacks.
import type { FormEvent } from "react";
import type { NewUserForm } from "../../frame/constants";
import { coreTexts } from "../../frame/coreTexts";
import { logoImageUrl } from "../../frame/logo";
import type { ChurchProfile, Language, UserAccount } from "../../frame/types";
import { DataTable, ErrorLine, Field, SelectField, SuccessLine } from "../../kit";
import type { EditingUser, PasswordForm } from "../../state";
import { settingsImageLabels, settingsLabels, settingsMessages, type SettingsLabelKey } from "./labels";
import "./settings.css";

export interface SettingsPageProps {
  language: Language;
  profile: ChurchProfile | null;
  error: string;
  success: string;
  passwordForm: PasswordForm;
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
  onPasswordFormChange: (passwordForm: PasswordForm) => void;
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

type Labels = (typeof settingsLabels)["English"];

const languageKeys: Record<string, SettingsLabelKey> = { English: "english", Spanish: "spanish" };
const dateFormatKeys: Record<string, SettingsLabelKey> = {
  Auto: "autoDateFormat",
  "MM/DD/YYYY": "monthDayYear",
  "DD/MM/YYYY": "dayMonthYear",
  "YYYY-MM-DD": "yearMonthDay",
};
const roleKeys: Record<string, SettingsLabelKey> = { Admin: "admin", Treasurer: "treasurer", Viewer: "viewer" };

/** A known value by its label, any other value as it is. */
function shown(keys: Record<string, SettingsLabelKey>, value: string, labels: Labels): string {
  return Object.prototype.hasOwnProperty.call(keys, value) ? labels[keys[value]] : value;
}

const optionsOf = (keys: Record<string, SettingsLabelKey>, labels: Labels) =>
  Object.keys(keys).map((value) => ({ value, label: labels[keys[value]] }));

const submitted = (action: () => void) => (event: FormEvent) => {
  event.preventDefault();
  action();
};

const required = (label: string) => `${label} *`;

// The password form's fields: name, label and the browser's autocomplete hint.
const passwordFields: readonly (readonly [keyof PasswordForm, SettingsLabelKey, string])[] = [
  ["currentPassword", "currentPassword", "current-password"],
  ["newPassword", "newPassword", "new-password"],
  ["confirmPassword", "confirmNewPassword", "new-password"],
];

const blank = (text: string) => text.trim() === "";
const inEither = (text: string, key: keyof (typeof settingsMessages)["English"]) =>
  text !== "" && (text === settingsMessages.English[key] || text === settingsMessages.Spanish[key]);

// The error lines, and which fields the shown error is about (they are tied to its line).
const errorIds = { profile: "settings-profile-error", user: "settings-user-error", password: "settings-password-error" };

function profileFaults(error: string, profile: ChurchProfile): ReadonlySet<string> {
  if (!inEither(error, "profileRequired")) return new Set();
  const fields = ["churchName", "address", "city", "state", "zipCode"] as const;
  return new Set(fields.filter((field) => blank(profile[field])));
}

function userFaults(error: string, newUser: NewUserForm, editingUser: EditingUser): ReadonlySet<string> {
  if (error === coreTexts.userNamesRequired) {
    return new Set([blank(newUser.fullName) ? "fullName" : "", blank(newUser.username) ? "username" : ""]);
  }
  if (error === coreTexts.userPasswordTooShort) return new Set(["password"]);
  if (error === coreTexts.usernameTaken) return new Set(["username"]);
  if (error === coreTexts.fullNameRequired && blank(editingUser.fullName)) return new Set(["editingFullName"]);
  return new Set();
}

function passwordFaults(error: string): ReadonlySet<string> {
  if (inEither(error, "newPasswordShort")) return new Set(["newPassword"]);
  if (inEither(error, "passwordMismatch")) return new Set(["confirmPassword"]);
  if (error === coreTexts.currentPasswordWrong) return new Set(["currentPassword"]);
  return new Set();
}

const tiedTo = (faults: ReadonlySet<string>, field: string, id: string) => (faults.has(field) ? id : undefined);

function ProfileCard({ profile, labels, language }: { profile: ChurchProfile; labels: Labels; language: Language }) {
  const contact = [profile.phone, profile.email].filter((part) => part !== "").join(" · ");
  return (
    <section className="panel page-panel">
      <div>
        <p className="eyebrow">{labels.appSettings}</p>
        <h2>{labels.churchProfile}</h2>
        <p className="muted-note">{labels.profileNote}</p>
      </div>
      <div className="letter-preview profile-card">
        <p>
          <strong>{profile.churchName}</strong>
        </p>
        <p>{profile.address}</p>
        <p>{`${profile.city}, ${profile.state} ${profile.zipCode}`}</p>
        <p>{contact === "" ? labels.noPhoneEmail : contact}</p>
        <p>{`${labels.defaultLanguage}: ${shown(languageKeys, profile.defaultLanguage, labels)}`}</p>
        <p>{`${labels.dateFormat}: ${shown(dateFormatKeys, profile.dateFormat, labels)}`}</p>
        <p className="profile-logo-path">{`${labels.logoPath}: ${profile.logoPath || labels.noLogoSelected}`}</p>
        {profile.logoPath !== "" && (
          <img
            className="settings-logo-preview"
            src={logoImageUrl(profile.logoPath)}
            alt={settingsImageLabels[language].logoPreview}
          />
        )}
      </div>
    </section>
  );
}

export function SettingsPage(props: SettingsPageProps) {
  const { language, profile, users, newUser, editingUser, passwordForm } = props;
  const labels = settingsLabels[language];

  if (profile === null) {
    return (
      <section className="panel page-panel">
        <p>{labels.loading}</p>
      </section>
    );
  }

  const setProfile = (field: keyof ChurchProfile) => (value: string) => props.onProfileChange({ ...profile, [field]: value });
  const setNewUser = (field: keyof NewUserForm) => (value: string) => props.onNewUserChange({ ...newUser, [field]: value });
  const setPassword = (field: keyof PasswordForm) => (value: string) =>
    props.onPasswordFormChange({ ...passwordForm, [field]: value });
  const roleOptions = optionsOf(roleKeys, labels);
  const profileFault = profileFaults(props.error, profile);
  const userFault = userFaults(props.userManagementError, newUser, editingUser);
  const passwordFault = passwordFaults(props.passwordError);
  const profileTie = (field: string) => tiedTo(profileFault, field, errorIds.profile);
  const userTie = (field: string) => tiedTo(userFault, field, errorIds.user);
  const passwordTie = (field: string) => tiedTo(passwordFault, field, errorIds.password);

  return (
    <>
      <ProfileCard profile={profile} labels={labels} language={language} />

      <section className="panel form-panel">
        <form className="stacked-form profile-form" onSubmit={submitted(props.onSubmit)} noValidate>
          <div>
            <p className="eyebrow">{labels.editableDetails}</p>
            <h2>{labels.updateProfile}</h2>
          </div>
          <Field label={required(labels.churchName)} name="churchName" value={profile.churchName} onChange={setProfile("churchName")} errorId={profileTie("churchName")} required />
          <Field label={required(labels.address)} name="address" value={profile.address} onChange={setProfile("address")} errorId={profileTie("address")} required />
          <Field label={required(labels.city)} name="city" value={profile.city} onChange={setProfile("city")} errorId={profileTie("city")} required />
          <Field label={required(labels.state)} name="state" value={profile.state} onChange={setProfile("state")} errorId={profileTie("state")} required />
          <Field label={required(labels.zipCode)} name="zipCode" value={profile.zipCode} onChange={setProfile("zipCode")} errorId={profileTie("zipCode")} required />
          <Field label={labels.phone} name="phone" type="tel" value={profile.phone} onChange={setProfile("phone")} />
          <Field label={labels.email} name="email" type="email" value={profile.email} onChange={setProfile("email")} />
          <Field
            label={labels.logoFilePath}
            name="logoPath"
            value={profile.logoPath}
            onChange={setProfile("logoPath")}
            placeholder="/home/user/Pictures/church-logo.png or C:\path\logo.png"
          />
          <div className="button-row">
            <button type="button" onClick={props.onChooseLogo}>
              {labels.chooseLogo}
            </button>
            <button type="button" disabled={profile.logoPath === ""} onClick={() => setProfile("logoPath")("")}>
              {labels.removeLogo}
            </button>
          </div>
          <p className="muted-note">{labels.logoHelp}</p>
          <SelectField
            label={labels.defaultLanguage}
            name="defaultLanguage"
            value={profile.defaultLanguage}
            onChange={setProfile("defaultLanguage")}
            options={optionsOf(languageKeys, labels)}
          />
          <SelectField
            label={labels.dateFormat}
            name="dateFormat"
            value={profile.dateFormat}
            onChange={setProfile("dateFormat")}
            options={optionsOf(dateFormatKeys, labels)}
          />
          <ErrorLine text={props.error} id={errorIds.profile} />
          <SuccessLine text={props.success} />
          <button type="submit" className="primary full-width">
            {labels.saveChurchProfile}
          </button>
        </form>
      </section>

      <section className="panel form-panel users-panel">
        <div className="panel-header">
          <div>
            <p className="eyebrow">{labels.users}</p>
            <h2>{labels.userAccounts}</h2>
          </div>
          <button type="button" onClick={props.onLoadUsers}>
            {labels.refresh}
          </button>
        </div>
        <p className="muted-note">{labels.usersHelp}</p>
        <DataTable
          columns={[
            { header: labels.name, cell: (user: UserAccount) => user.fullName },
            { header: labels.username, cell: (user: UserAccount) => user.username },
            { header: labels.role, cell: (user: UserAccount) => shown(roleKeys, user.role, labels) },
            { header: labels.status, cell: (user: UserAccount) => (user.isActive ? labels.active : labels.inactive) },
            {
              header: labels.actions,
              cell: (user: UserAccount) => (
                <div className="row-actions">
                  <button
                    type="button"
                    className="compact-button"
                    disabled={!user.isActive}
                    onClick={() => props.onStartEditingUser(user)}
                  >
                    {labels.edit}
                  </button>
                  {user.isActive ? (
                    <button type="button" className="danger compact-button" onClick={() => props.onDeactivateUser(user)}>
                      {labels.deactivate}
                    </button>
                  ) : (
                    <button type="button" className="compact-button" onClick={() => props.onReactivateUser(user)}>
                      {labels.reactivate}
                    </button>
                  )}
                </div>
              ),
            },
          ]}
          rows={users}
          rowKey={(user) => user.id}
          emptyMessage={labels.clickRefresh}
        />
        {props.editingUserId !== null && (
          <form className="stacked-form inline-editor" onSubmit={submitted(props.onUpdateUser)} noValidate>
            <p className="eyebrow">{labels.editSelectedUser}</p>
            <Field
              label={required(labels.fullName)}
              name="editingFullName"
              errorId={userTie("editingFullName")}
              value={editingUser.fullName}
              onChange={(fullName) => props.onEditingUserChange({ ...editingUser, fullName })}
              required
            />
            <SelectField
              label={labels.role}
              name="editingRole"
              value={editingUser.role}
              onChange={(role) => props.onEditingUserChange({ ...editingUser, role })}
              options={roleOptions}
            />
            <div className="button-row">
              <button type="submit" className="primary">
                {labels.saveUser}
              </button>
              <button type="button" onClick={props.onCancelEditingUser}>
                {labels.cancel}
              </button>
            </div>
          </form>
        )}
        <form className="stacked-form new-user-form" onSubmit={submitted(props.onCreateUser)} noValidate>
          <Field label={required(labels.fullName)} name="newUserFullName" value={newUser.fullName} onChange={setNewUser("fullName")} errorId={userTie("fullName")} required />
          <Field
            label={required(labels.username)}
            name="newUserUsername"
            errorId={userTie("username")}
            value={newUser.username}
            onChange={setNewUser("username")}
            autoComplete="off"
            required
          />
          <Field
            label={required(labels.password)}
            name="newUserPassword"
            errorId={userTie("password")}
            type="password"
            value={newUser.password}
            onChange={setNewUser("password")}
            autoComplete="new-password"
            required
          />
          <SelectField label={labels.role} name="newUserRole" value={newUser.role} onChange={setNewUser("role")} options={roleOptions} />
          <ErrorLine text={props.userManagementError} id={errorIds.user} />
          <SuccessLine text={props.userManagementSuccess} />
          <button type="submit" className="primary full-width">
            {labels.createUser}
          </button>
        </form>
      </section>

      <section className="panel form-panel security-panel">
        <div>
          <p className="eyebrow">{labels.security}</p>
          <h2>{labels.changePassword}</h2>
          <p className="muted-note">{labels.passwordHelp}</p>
        </div>
        <form className="stacked-form password-form" onSubmit={submitted(props.onPasswordSubmit)} noValidate>
          {passwordFields.map(([field, label, autoComplete]) => (
            <Field
              key={field}
              label={required(labels[label])}
              name={field}
              errorId={passwordTie(field)}
              type="password"
              value={passwordForm[field]}
              onChange={setPassword(field)}
              autoComplete={autoComplete}
              required
            />
          ))}
          <ErrorLine text={props.passwordError} id={errorIds.password} />
          <SuccessLine text={props.passwordSuccess} />
          <button type="submit" className="primary full-width">
            {labels.changePassword}
          </button>
        </form>
        <hr />
        <div>
          <p className="eyebrow">{labels.security}</p>
          <h2>{labels.recoveryKey}</h2>
          <p className="muted-note">{labels.recoveryKeyHelp}</p>
        </div>
        <button type="button" className="full-width" onClick={props.onRotatePasswordRecoveryKey}>
          {labels.rotateRecoveryKey}
        </button>
      </section>
    </>
  );
}
