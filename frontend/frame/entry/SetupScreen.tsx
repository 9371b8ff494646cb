import { useId, type FormEvent } from "react";
import { ErrorLine, Field, SelectField, type FieldProps } from "../../kit";
import { languageOf } from "../../ground/labelTable";
import type { SetupForm } from "../../ground/constants";
import { AuthIntro } from "./AuthIntro";
import { faultFields, setupChecks } from "./checks";
import { setupLabels } from "./labels";

export interface SetupScreenProps {
  setupData: SetupForm;
  setupError: string;
  onFieldChange: (field: keyof SetupForm, value: string) => void;
  onSubmit: () => void;
}

// The screen follows its own default-language field; its error texts stay English.
export function SetupScreen({ setupData, setupError, onFieldChange, onSubmit }: SetupScreenProps) {
  const labels = setupLabels[languageOf(setupData.defaultLanguage)];
  const errorId = useId();
  const faults = faultFields(setupChecks, setupError);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  const field = (key: keyof SetupForm, label: string, extra: Partial<FieldProps> = {}) => (
    <Field
      label={label}
      name={key}
      autoComplete="off"
      required={label.endsWith(" *")}
      errorId={faults.has(key) ? errorId : undefined}
      value={setupData[key]}
      onChange={(value) => onFieldChange(key, value)}
      {...extra}
    />
  );
  return (
    <main className="auth-page" data-arrival>
      <section className="auth-card setup-card">
        <AuthIntro eyebrow={labels.firstLaunch} title={labels.title} intro={labels.intro} language={languageOf(setupData.defaultLanguage)} />
        <form className="form-grid" onSubmit={submit}>
          <fieldset>
            <legend>{labels.churchInformation}</legend>
            {field("churchName", labels.churchName, { placeholder: labels.churchNamePlaceholder })}
            {field("address", labels.address, { placeholder: labels.addressPlaceholder, className: "span-2" })}
            {field("city", labels.city)}
            {field("state", labels.state)}
            {field("zipCode", labels.zipCode)}
            {field("phone", labels.phone)}
            {field("email", labels.email, { type: "email" })}
            <SelectField
              label={labels.defaultLanguage}
              name="defaultLanguage"
              value={setupData.defaultLanguage}
              options={[
                { value: "English", label: labels.english },
                { value: "Spanish", label: labels.spanish },
              ]}
              onChange={(value) => onFieldChange("defaultLanguage", value)}
            />
            <SelectField
              label={labels.dateFormat}
              name="dateFormat"
              value={setupData.dateFormat}
              options={[
                { value: "Auto", label: labels.autoDateFormat },
                { value: "MM/DD/YYYY", label: labels.monthDayYear },
                { value: "DD/MM/YYYY", label: labels.dayMonthYear },
                { value: "YYYY-MM-DD", label: labels.yearMonthDay },
              ]}
              onChange={(value) => onFieldChange("dateFormat", value)}
            />
          </fieldset>
          <fieldset>
            <legend>{labels.firstUser}</legend>
            {field("fullName", labels.fullName)}
            {field("username", labels.username)}
            {field("password", labels.password, { type: "password", autoComplete: "new-password" })}
            {field("confirmPassword", labels.confirmPassword, { type: "password", autoComplete: "new-password" })}
          </fieldset>
          {/* The error sits beside the submit button, so both come into view together. */}
          <div className="form-actions span-2 setup-actions">
            <ErrorLine id={errorId} text={setupError} />
            <button type="submit" className="primary">
              {labels.createAndContinue}
            </button>
          </div>
        </form>
      </section>
    </main>
  );
}
