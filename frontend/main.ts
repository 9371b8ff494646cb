// The application's module. The built page imports it from its first script,
// a classic one, once the loading card is painted (vite.config.ts says why);
// it fetches the application (React and the frame, some 270 KB) in turn.
void import('./start');
