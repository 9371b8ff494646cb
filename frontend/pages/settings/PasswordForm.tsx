// The signed-in user's password change on the Settings page.
import { coreTexts } from "../../ground/coreTexts";
import { ErrorLine, Field, SuccessLine } from "../../kit";
import type { PasswordForm as PasswordFormFields } from "../../state";
import type { SettingsLabelKey } from "./labels";
import { errorIds, inEither, required, submitted, tiedTo, type Labels } from "./viewParts";

// The password form's fields: name, label and the browser's autocomplete hint.
const passwordFields: readonly (readonly [keyof PasswordFormFields, SettingsLabelKey, string])[] = [
  ["currentPassword", "currentPassword", "current-password"],
  ["newPassword", "newPassword", "new-password"],
  ["confirmPassword", "confirmNewPassword", "new-password"],
];

function passwordFaults(error: string): ReadonlySet<string> {
  if (inEither(error, "newPasswordShort")) return new Set(["newPassword"]);
  if (inEither(error, "passwordMismatch")) return new Set(["confirmPassword"]);
  if (error === coreTexts.currentPasswordWrong) return new Set(["currentPassword"]);
  return new Set();
}

export function PasswordForm(props: {
  labels: Labels;
  passwordForm: PasswordFormFields;
  passwordError: string;
  passwordSuccess: string;
  onPasswordFormChange: (passwordForm: PasswordFormFields) => void;
  onPasswordSubmit: () => void;
}) {
  const { labels, passwordForm } = props;
  const setPassword = (field: keyof PasswordFormFields) => (value: string) =>
    props.onPasswordFormChange({ ...passwordForm, [field]: value });
  const passwordFault = passwordFaults(props.passwordError);
  const passwordTie = (field: string) => tiedTo(passwordFault, field, errorIds.password);
  return (
    <>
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
    </>
  );
}
