import { AuthIntro } from "./AuthIntro";

export interface LoadingScreenProps {
  language: string;
}

export function LoadingScreen({ language }: LoadingScreenProps) {
  const spanish = language === "Spanish";
  return (
    <main className="auth-page">
      <section className="auth-card login-card">
        <AuthIntro
          centered
          eyebrow="Pennaroy"
          title={spanish ? "Cargando" : "Loading"}
          intro={spanish ? "Preparando la base de datos local..." : "Preparing the local database..."}
        />
      </section>
    </main>
  );
}
