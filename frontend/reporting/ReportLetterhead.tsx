// The letterhead of the printed board reports: the church's logo (or a
// placeholder), name and address, then the report's title and period.
import { logoImageUrl } from "../ground/logo";
import type { ChurchProfile, Language } from "../ground/types";
import { letterheadLabels } from "./labels";

export interface ReportLetterheadProps {
  profile: ChurchProfile | null;
  language: Language;
  title: string;
  period: string;
  /** The line of the phone and e-mail (the monthly report has it, the others not). */
  showContact?: boolean;
}

export function addressLine(profile: ChurchProfile): string {
  return `${profile.address}, ${profile.city}, ${profile.state} ${profile.zipCode}`;
}

export function ReportLetterhead({ profile, language, title, period, showContact = false }: ReportLetterheadProps) {
  const labels = letterheadLabels[language];
  const logo = profile ? logoImageUrl(profile.logoPath) : "";
  const contact = profile ? [profile.phone, profile.email].filter((part) => part !== "").join(" · ") : "";
  return (
    <header className="report-letterhead church-report-header">
      {logo !== "" ? (
        <img className="report-logo" src={logo} alt={labels.churchLogo} />
      ) : (
        <div className="report-logo-placeholder" aria-hidden="true">
          {labels.logo}
        </div>
      )}
      <div className="report-letterhead-text">
        <p className="eyebrow">{labels.pennaroy}</p>
        <h1>{profile ? profile.churchName : labels.churchNameFallback}</h1>
        <p>{profile ? addressLine(profile) : labels.churchAddressFallback}</p>
        {showContact && contact !== "" && <p>{contact}</p>}
        <h2>{title}</h2>
        <p className="report-period">{period}</p>
      </div>
    </header>
  );
}
