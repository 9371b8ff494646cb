import { AuthIntro } from "./AuthIntro";
import { LegalCopy } from "./LegalCopy";

export const legalTermsLabels = {
  English: {
    eyebrow: "Legal terms",
    title: "Before using Pennaroy",
    intro:
      "To continue, you must read and accept that use of the application is the full responsibility of the church and the person using it.",
    language: "Language",
    version: "Terms version",
    checkbox:
      "I have read, understand, and accept these legal terms. I agree that I use the application at my own responsibility.",
    accept: "Accept and continue",
    decline: "Decline and close",
  },
  Spanish: {
    eyebrow: "Condiciones legales",
    title: "Antes de usar Pennaroy",
    intro:
      "Para continuar, debes leer y aceptar que el uso de la aplicación ocurre bajo responsabilidad completa de la iglesia y de la persona que la usa.",
    language: "Idioma",
    version: "Versión de condiciones",
    checkbox:
      "He leído, entiendo y acepto estas condiciones legales. Acepto que uso la aplicación bajo mi propia responsabilidad.",
    accept: "Aceptar y continuar",
    decline: "No aceptar y cerrar",
  },
} as const;

export interface LegalTermsScreenProps {
  language: string;
  accepted: boolean;
  error: string;
  termsVersion: string;
  onLanguageChange: (language: string) => void;
  onAcceptedChange: (accepted: boolean) => void;
  onAccept: () => void;
  onDecline: () => void;
}

export function LegalTermsScreen(props: LegalTermsScreenProps) {
  const { language, accepted, error, termsVersion } = props;
  const labels = language === "Spanish" ? legalTermsLabels.Spanish : legalTermsLabels.English;
  return (
    <main className="auth-page legal-acceptance-page">
      <section className="auth-card legal-acceptance-card">
        <AuthIntro eyebrow={labels.eyebrow} title={labels.title} intro={labels.intro} />
        <label className="compact-label legal-language-picker">
          <span>{labels.language}</span>
          <select
            name="legalLanguage"
            value={language}
            onChange={(event) => props.onLanguageChange(event.target.value)}
          >
            <option value="Spanish">Español</option>
            <option value="English">English</option>
          </select>
        </label>
        <div className="legal-scroll">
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
            onChange={(event) => props.onAcceptedChange(event.target.checked)}
          />
          <span>{labels.checkbox}</span>
        </label>
        {error !== "" && <p className="error-message">{error}</p>}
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
