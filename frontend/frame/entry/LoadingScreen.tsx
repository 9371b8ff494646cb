import type { Language } from "../../ground/types";
import { AuthIntro } from "./AuthIntro";
import { loadingLabels } from "./labels";

export interface LoadingScreenProps {
  language: Language;
}

export function LoadingScreen({ language }: LoadingScreenProps) {
  const labels = loadingLabels[language];
  return (
    <main className="auth-page" data-arrival>
      <section className="auth-card login-card" aria-busy="true">
        <AuthIntro centered eyebrow="Pennaroy" title={labels.title} intro={labels.intro} language={language} />
      </section>
    </main>
  );
}
