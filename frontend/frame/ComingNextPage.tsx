import { sectionLabel } from "./labels";

export interface ComingNextPageProps {
  section: string;
  language: string;
}

export function ComingNextPage({ section, language }: ComingNextPageProps) {
  const spanish = language === "Spanish";
  return (
    <section className="panel page-panel empty-state">
      <p className="eyebrow">{spanish ? "Próximamente" : "Coming next"}</p>
      <h2>{sectionLabel(section, language)}</h2>
      <p>
        {spanish
          ? "Esta sección está reservada en la navegación y se construirá después de completar la base local de datos."
          : "This section is reserved in the navigation and will be built after the local data foundation is complete."}
      </p>
    </section>
  );
}
