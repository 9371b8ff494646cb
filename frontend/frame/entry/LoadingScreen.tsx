export interface LoadingScreenProps {
  language: string;
}

export function LoadingScreen({ language }: LoadingScreenProps) {
  const spanish = language === "Spanish";
  return (
    <main className="auth-page">
      <section className="auth-card login-card">
        <div className="auth-intro centered">
          <span className="brand-mark">✦</span>
          <p className="eyebrow">Pennaroy</p>
          <h1>{spanish ? "Cargando" : "Loading"}</h1>
          <p>{spanish ? "Preparando la base de datos local..." : "Preparing the local database..."}</p>
        </div>
      </section>
    </main>
  );
}
