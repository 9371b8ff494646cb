// The Help page: a bilingual guide with its own language choice (each visit
// starts in the interface language), the user's role and the legal notice.
import { Fragment, useState } from "react";
import { LegalCopy } from "../../kit/LegalCopy";
import type { Language } from "../../ground/types";
import { SelectField, languageOf } from "../../kit";
import "./help.css";
import { helpLabels } from "./labels";
import { helpCards, helpDoubt, helpSteps, type HelpCard } from "./steps";

export interface HelpPageProps {
  language: Language;
  userRole: string;
}

const helpLanguageOptions = [
  { value: "English", label: "English" },
  { value: "Spanish", label: "Español" },
];

/** A step's text with its **names** set in bold. */
export function StepText({ text }: { text: string }) {
  const parts = text.split("**");
  return (
    <>
      {parts.map((part, index) => (index % 2 === 1 ? <strong key={index}>{part}</strong> : <Fragment key={index}>{part}</Fragment>))}
    </>
  );
}

// The role pill's text: in Spanish the three known roles read as in Settings.
const spanishRoles: Readonly<Record<string, string>> = { Admin: "Administrador", Treasurer: "Tesorero", Viewer: "Lector" };

export function helpRoleText(role: string, language: Language): string {
  if (language === "Spanish" && Object.prototype.hasOwnProperty.call(spanishRoles, role)) return spanishRoles[role];
  return role;
}

export function HelpPage({ language, userRole }: HelpPageProps) {
  const [helpLanguage, setHelpLanguage] = useState<Language>(language);
  const labels = helpLabels[helpLanguage];
  const steps = helpSteps[helpLanguage];
  const cardTitle = (card: HelpCard) => labels[`${card}Title`];
  return (
    <section className="panel page-panel help-page" lang={helpLanguage === "Spanish" ? "es" : "en"}>
      <div className="panel-header">
        <div>
          <p className="eyebrow">{labels.center}</p>
          <h2>{labels.title}</h2>
        </div>
        <div className="row-actions">
          <SelectField
            className="compact-label"
            label={labels.language}
            name="helpLanguage"
            value={helpLanguage}
            options={helpLanguageOptions}
            onChange={(value) => setHelpLanguage(languageOf(value))}
          />
          <span className="user-pill">{`${labels.role}: ${helpRoleText(userRole, helpLanguage)}`}</span>
        </div>
      </div>
      <p>{labels.intro}</p>
      <div className="help-grid">
        {helpCards.map((card) => (
          <article key={card} className="help-card">
            <p className="eyebrow">{labels[card]}</p>
            <h3>{cardTitle(card)}</h3>
            <ol>
              {steps[card].map((step, index) => (
                <li key={index}>
                  <StepText text={step} />
                </li>
              ))}
            </ol>
          </article>
        ))}
      </div>
      <section className="help-card calm-box">
        <p className="eyebrow">{labels.doubt}</p>
        <h3>{labels.doubtTitle}</h3>
        <p>{helpDoubt[helpLanguage]}</p>
      </section>
      <section className="help-card legal-box">
        <p className="eyebrow">{labels.legal}</p>
        <h3>{labels.legalTitle}</h3>
        <LegalCopy language={helpLanguage} />
      </section>
    </section>
  );
}
