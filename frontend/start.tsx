// Draws the application into the page, in place of the page's own loading
// card (which the first screen, the same card, replaces).
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './frame/AppRoot';
import { pageRegistry } from './pages/registry';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}

// The Dashboard is the section a sign-in opens: its page's code is fetched
// while the entry screens show, so the frame and the page appear together.
void pageRegistry.Dashboard?.load();
