import { sharedLabel } from "./labels";

export interface TopbarProps {
  churchName: string;
  title: string;
  language: string;
  year: number;
  yearOptions: readonly number[];
  roleText: string;
  onYearChange: (year: number) => void;
  onSignOut: () => void;
}

export function Topbar(props: TopbarProps) {
  const { churchName, title, language, year, yearOptions, roleText } = props;
  return (
    <header className="topbar">
      <div>
        <p className="eyebrow">{churchName}</p>
        <h1>{title}</h1>
      </div>
      <div className="topbar-actions">
        <label className="compact-label">
          <span>{sharedLabel(language, "year")}</span>
          <select name="topbarYear" value={year} onChange={(event) => props.onYearChange(Number(event.target.value))}>
            {yearOptions.map((option) => (
              <option key={option} value={option}>
                {option}
              </option>
            ))}
          </select>
        </label>
        <span className="user-pill">{roleText}</span>
        <button type="button" className="ghost" onClick={props.onSignOut}>
          {sharedLabel(language, "signOut")}
        </button>
      </div>
    </header>
  );
}
