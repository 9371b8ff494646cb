// The fixed legal text, shown on the legal-terms screen and on the Help page.

import type { Language } from "../ground/types";
import { legalCopyLabels } from "./labels";

export interface LegalCopyProps {
  language: Language;
}

export function LegalCopy({ language }: LegalCopyProps) {
  const labels = legalCopyLabels[language];
  return (
    <div className="legal-copy">
      <p>
        <strong>{labels.noticeLead}</strong> {labels.notice}
      </p>
      <p>{labels.responsibility}</p>
      <p>{labels.liability}</p>
      <p>{labels.acceptance}</p>
    </div>
  );
}
