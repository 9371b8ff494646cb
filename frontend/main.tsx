import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './main.css';

function LoadingScreen() {
  return (
    <main className="auth-page">
      <section className="auth-card login-card">
        <div className="auth-intro centered">
          <span className="brand-mark">✦</span>
          <p className="eyebrow">Pennaroy</p>
          <h1>Loading</h1>
          <p>Preparing the local database...</p>
        </div>
      </section>
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <LoadingScreen />
    </StrictMode>,
  );
}
