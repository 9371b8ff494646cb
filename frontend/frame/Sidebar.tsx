// The sidebar: the sections the user's role sees (from the page registry), in
// the registry's order, each under its name in the language.
import { sectionLabel } from "../pages/registry";
import { sharedLabel } from "../ground/labels";
import type { Language } from "../ground/types";

export interface SidebarProps {
  sections: readonly string[];
  activeSection: string;
  language: Language;
  onSelect: (section: string) => void;
}

export function Sidebar({ sections, activeSection, language, onSelect }: SidebarProps) {
  return (
    <aside className="sidebar" aria-label="Main navigation">
      <div className="brand">
        <span className="brand-mark">✦</span>
        <div>
          <strong>Pennaroy</strong>
          <span>{sharedLabel(language, "localSqlitePrototype")}</span>
        </div>
      </div>
      <nav>
        {sections.map((section) => (
          <button
            key={section}
            type="button"
            className={section === activeSection ? "nav-item active" : "nav-item"}
            onClick={() => onSelect(section)}
          >
            {sectionLabel(section, language)}
          </button>
        ))}
      </nav>
    </aside>
  );
}
