import { useId, type FormEvent } from "react";
import { ErrorLine, Field, SuccessLine } from "../../kit";
import type { RecoveryForm } from "../../ground/constants";
import type { Language } from "../../ground/types";
import type { LoginData } from "../../state";
import { AuthIntro } from "./AuthIntro";
import { faultFields, recoveryChecks } from "./checks";
import { loginLabels } from "./labels";

export interface LoginScreenProps {
  language: Language;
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
  const labels = loginLabels[language];
  const loginErrorId = useId();
  const recoveryErrorId = useId();
  // A refused sign-in is about both fields; a recovery check about the fields it names.
  const loginFault = loginError !== "" ? loginErrorId : undefined;
  const recoveryFaults = faultFields(recoveryChecks(language), recoveryError);
  const recoveryFault = (key: keyof RecoveryForm) => (recoveryFaults.has(key) ? recoveryErrorId : undefined);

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
    <main className="auth-page" data-arrival>
      <section className="auth-card login-card">
        <AuthIntro centered eyebrow={churchName} title={labels.title} intro={labels.intro} language={language} />
        <form className="login-form" id="login-form" onSubmit={submitLogin}>
          <Field
            label={labels.username}
            id="login-username"
            name="username"
            autoComplete="username"
            errorId={loginFault}
            value={loginData.username}
            onChange={(value) => setLogin("username", value)}
          />
          <Field
            label={labels.password}
            id="login-password"
            name="password"
            type="password"
            autoComplete="current-password"
            errorId={loginFault}
            value={loginData.password}
            onChange={(value) => setLogin("password", value)}
          />
          <ErrorLine id={loginErrorId} text={loginError} />
          <button type="submit" className="primary full-width">
            {labels.signIn}
          </button>
        </form>
        <details className="password-recovery-panel">
          <summary>{labels.forgotPassword}</summary>
          <p className="muted-note">{labels.recoveryIntro}</p>
          <form className="login-form" id="recovery-form" onSubmit={submitRecovery}>
            <Field
              label={labels.username}
              id="recovery-username"
              name="username"
              autoComplete="off"
              errorId={recoveryFault("username")}
              value={recoveryForm.username}
              onChange={(value) => setRecovery("username", value)}
            />
            <Field
              label={labels.recoveryKey}
              id="recovery-key"
              name="recoveryKey"
              autoComplete="off"
              spellCheck={false}
              errorId={recoveryFault("recoveryKey")}
              value={recoveryForm.recoveryKey}
              onChange={(value) => setRecovery("recoveryKey", value)}
            />
            <Field
              label={labels.newPassword}
              id="recovery-new-password"
              name="newPassword"
              type="password"
              autoComplete="new-password"
              errorId={recoveryFault("newPassword")}
              value={recoveryForm.newPassword}
              onChange={(value) => setRecovery("newPassword", value)}
            />
            <Field
              label={labels.confirmPassword}
              id="recovery-confirm-password"
              name="confirmPassword"
              type="password"
              autoComplete="new-password"
              errorId={recoveryFault("confirmPassword")}
              value={recoveryForm.confirmPassword}
              onChange={(value) => setRecovery("confirmPassword", value)}
            />
            <ErrorLine id={recoveryErrorId} text={recoveryError} />
            <SuccessLine text={recoveryMessage} />
            <button type="submit" className="full-width">
              {labels.resetPassword}
            </button>
          </form>
        </details>
      </section>
    </main>
  );
}
