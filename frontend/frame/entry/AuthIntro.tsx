import type { Language } from "../../ground/types";
import { RestartNotice } from "./RestartNotice";

export interface AuthIntroProps {
  eyebrow: string;
  title: string;
  intro: string;
  centered?: boolean;
  // The screen's language, for the restart notice shown under the heading.
  language: Language;
}

// The heading of the entry screens: the brand mark, a small line above the title, a sentence,
// and after a restart of the window the line that says so.
export function AuthIntro({ eyebrow, title, intro, centered = false, language }: AuthIntroProps) {
  return (
    <div className={centered ? "auth-intro centered" : "auth-intro"}>
      <span className="brand-mark">✦</span>
      <p className="eyebrow">{eyebrow}</p>
      <h1>{title}</h1>
      <p>{intro}</p>
      <RestartNotice language={language} />
    </div>
  );
}
