import type { Language } from "../ground/types";
import { SelectField } from "../kit";
import { sharedLabel } from "../ground/labels";

export interface TopbarProps {
  churchName: string;
  title: string;
  language: Language;
  year: number;
  yearOptions: readonly number[];
  roleText: string;
  onYearChange: (year: number) => void;
  onSignOut: () => void;
}

export function Topbar(props: TopbarProps) {
  const { churchName, title, language, year, yearOptions, roleText } = props;
  return (
    <header className="topbar" data-arrival-skip>
      <div className="topbar-title">
        {/* A long name is cut with an ellipsis; the whole name shows on hover. */}
        <p className="eyebrow" title={churchName}>
          {churchName}
        </p>
        <h1>{title}</h1>
      </div>
      <div className="topbar-actions">
        <SelectField
          className="compact-label"
          label={sharedLabel(language, "year")}
          name="topbarYear"
          value={String(year)}
          options={yearOptions.map((option) => ({ value: String(option), label: String(option) }))}
          onChange={(value) => props.onYearChange(Number(value))}
        />
        <span className="user-pill">{roleText}</span>
        <button type="button" className="ghost" onClick={props.onSignOut}>
          {sharedLabel(language, "signOut")}
        </button>
      </div>
    </header>
  );
}
