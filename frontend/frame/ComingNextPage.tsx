import { sectionLabel } from "../pages/registry";
import { comingNextLabels } from "../ground/labels";
import type { Language } from "../ground/types";

export interface ComingNextPageProps {
  section: string;
  language: Language;
}

// The reserved panel of a section whose page is not in the registry.
export function ComingNextPage({ section, language }: ComingNextPageProps) {
  const labels = comingNextLabels[language];
  return (
    <section className="panel page-panel empty-state">
      <p className="eyebrow">{labels.eyebrow}</p>
      <h2>{sectionLabel(section, language)}</h2>
      <p>{labels.text}</p>
    </section>
  );
}
