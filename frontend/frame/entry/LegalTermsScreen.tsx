import { useId } from "react";
import { ErrorLine, SelectField } from "../../kit";
import { languageOf } from "../../ground/labelTable";
import type { Language } from "../../ground/types";
import { AuthIntro } from "./AuthIntro";
import { LegalCopy } from "../../kit/LegalCopy";
import { legalTermsLabels } from "./labels";

export interface LegalTermsScreenProps {
  language: Language;
  accepted: boolean;
  error: string;
  termsVersion: string;
  onLanguageChange: (language: Language) => void;
  onAcceptedChange: (accepted: boolean) => void;
  onAccept: () => void;
  onDecline: () => void;
}

const languageOptions = [
  { value: "Spanish", label: "Español" },
  { value: "English", label: "English" },
];

export function LegalTermsScreen(props: LegalTermsScreenProps) {
  const { language, accepted, error, termsVersion } = props;
  const labels = legalTermsLabels[language];
  const errorId = useId();
  return (
    <main className="auth-page legal-acceptance-page" data-arrival>
      <section className="auth-card legal-acceptance-card">
        <AuthIntro eyebrow={labels.eyebrow} title={labels.title} intro={labels.intro} language={language} />
        <SelectField
          className="compact-label legal-language-picker"
          label={labels.language}
          name="legalLanguage"
          value={language}
          options={languageOptions}
          onChange={(value) => props.onLanguageChange(languageOf(value))}
        />
        {/* A scroll box that keyboard users can reach and scroll too. */}
        <div className="legal-scroll" tabIndex={0} role="region" aria-label={labels.eyebrow}>
          <LegalCopy language={language} />
        </div>
        <p className="muted-note">
          {labels.version}: {termsVersion}
        </p>
        <label className="legal-checkbox">
          <input
            type="checkbox"
            name="legalAccepted"
            checked={accepted}
            aria-describedby={error !== "" ? errorId : undefined}
            onChange={(event) => props.onAcceptedChange(event.target.checked)}
          />
          <span>{labels.checkbox}</span>
        </label>
        <ErrorLine id={errorId} text={error} />
        <div className="row-actions">
          <button type="button" className="danger" onClick={props.onDecline}>
            {labels.decline}
          </button>
          <button type="button" className="primary" disabled={!accepted} onClick={props.onAccept}>
            {labels.accept}
          </button>
        </div>
      </section>
    </main>
  );
}
