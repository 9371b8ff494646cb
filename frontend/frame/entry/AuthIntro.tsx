export interface AuthIntroProps {
  eyebrow: string;
  title: string;
  intro: string;
  centered?: boolean;
}

// The heading of the entry screens: the brand mark, a small line above the title, and a sentence.
export function AuthIntro({ eyebrow, title, intro, centered = false }: AuthIntroProps) {
  return (
    <div className={centered ? "auth-intro centered" : "auth-intro"}>
      <span className="brand-mark">✦</span>
      <p className="eyebrow">{eyebrow}</p>
      <h1>{title}</h1>
      <p>{intro}</p>
    </div>
  );
}
