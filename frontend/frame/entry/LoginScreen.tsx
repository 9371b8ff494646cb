import type { FormEvent } from "react";
import type { RecoveryForm } from "../constants";
import { AuthIntro } from "./AuthIntro";

export const loginLabels = {
  English: {
    username: "Username",
    password: "Password",
    signIn: "Sign in",
    forgotPassword: "Forgot password",
    recoveryIntro: "Use the recovery key saved during setup or from Settings.",
    recoveryKey: "Recovery key",
    newPassword: "New password",
    confirmPassword: "Confirm new password",
    resetPassword: "Reset password",
  },
  Spanish: {
    username: "Usuario",
    password: "Contraseña",
    signIn: "Iniciar sesión",
    forgotPassword: "Olvidé mi contraseña",
    recoveryIntro: "Usa la clave de recuperación guardada durante la configuración inicial o desde Configuración.",
    recoveryKey: "Clave de recuperación",
    newPassword: "Nueva contraseña",
    confirmPassword: "Confirmar nueva contraseña",
    resetPassword: "Restablecer contraseña",
  },
} as const;

export interface LoginData {
  username: string;
  password: string;
}

export interface LoginScreenProps {
  language: string;
  churchName: string;
  loginData: LoginData;
  loginError: string;
  recoveryForm: RecoveryForm;
  recoveryError: string;
  recoveryMessage: string;
  onLoginDataChange: (data: LoginData) => void;
  onRecoveryFormChange: (form: RecoveryForm) => void;
  onSubmit: () => void;
  onRecoverySubmit: () => void;
}

export function LoginScreen(props: LoginScreenProps) {
  const { language, churchName, loginData, loginError, recoveryForm, recoveryError, recoveryMessage } = props;
  const spanish = language === "Spanish";
  const labels = spanish ? loginLabels.Spanish : loginLabels.English;

  const submitLogin = (event: FormEvent) => {
    event.preventDefault();
    props.onSubmit();
  };
  const submitRecovery = (event: FormEvent) => {
    event.preventDefault();
    props.onRecoverySubmit();
  };
  const setLogin = (key: keyof LoginData, value: string) => props.onLoginDataChange({ ...loginData, [key]: value });
  const setRecovery = (key: keyof RecoveryForm, value: string) =>
    props.onRecoveryFormChange({ ...recoveryForm, [key]: value });

  return (
    <main className="auth-page">
      <section className="auth-card login-card">
        <AuthIntro
          centered
          eyebrow={churchName}
          title={spanish ? "Iniciar sesión" : "Sign in"}
          intro={
            spanish
              ? "Usa la cuenta local del tesorero guardada en SQLite."
              : "Use the local treasurer account saved in SQLite."
          }
        />
        <form className="login-form" id="login-form" onSubmit={submitLogin}>
          <TextField
            label={labels.username}
            id="login-username"
            name="username"
            autoComplete="username"
            value={loginData.username}
            onChange={(value) => setLogin("username", value)}
          />
          <TextField
            label={labels.password}
            id="login-password"
            name="password"
            type="password"
            autoComplete="current-password"
            value={loginData.password}
            onChange={(value) => setLogin("password", value)}
          />
          {loginError !== "" && <p className="error-message">{loginError}</p>}
          <button type="submit" className="primary full-width">
            {labels.signIn}
          </button>
        </form>
        <details className="password-recovery-panel">
          <summary>{labels.forgotPassword}</summary>
          <p className="muted-note">{labels.recoveryIntro}</p>
          <form className="login-form" id="recovery-form" onSubmit={submitRecovery}>
            <TextField
              label={labels.username}
              id="recovery-username"
              name="username"
              autoComplete="off"
              value={recoveryForm.username}
              onChange={(value) => setRecovery("username", value)}
            />
            <TextField
              label={labels.recoveryKey}
              id="recovery-key"
              name="recoveryKey"
              autoComplete="off"
              spellCheck={false}
              value={recoveryForm.recoveryKey}
              onChange={(value) => setRecovery("recoveryKey", value)}
            />
            <TextField
              label={labels.newPassword}
              id="recovery-new-password"
              name="newPassword"
              type="password"
              autoComplete="new-password"
              value={recoveryForm.newPassword}
              onChange={(value) => setRecovery("newPassword", value)}
            />
            <TextField
              label={labels.confirmPassword}
              id="recovery-confirm-password"
              name="confirmPassword"
              type="password"
              autoComplete="new-password"
              value={recoveryForm.confirmPassword}
              onChange={(value) => setRecovery("confirmPassword", value)}
            />
            {recoveryError !== "" && <p className="error-message">{recoveryError}</p>}
            {recoveryMessage !== "" && <p className="success-message">{recoveryMessage}</p>}
            <button type="submit" className="full-width">
              {labels.resetPassword}
            </button>
          </form>
        </details>
      </section>
    </main>
  );
}

interface TextFieldProps {
  label: string;
  id: string;
  name: string;
  type?: string;
  autoComplete: string;
  spellCheck?: boolean;
  value: string;
  onChange: (value: string) => void;
}

// A labelled input of the sign-in and recovery forms.
function TextField({ label, onChange, ...input }: TextFieldProps) {
  return (
    <label>
      <span>{label}</span>
      <input {...input} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}
