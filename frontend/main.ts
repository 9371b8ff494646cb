// The page's module script: it fetches the application (React and the frame,
// some 270 KB) only once the page's own loading card has been painted, so
// the window shows the card as soon as the page and its style sheet are
// here instead of after the application's script is read and run. The cost
// is one animation frame before the fetch starts.
let started = false;
function start(): void {
  if (started) return;
  started = true;
  void import('./start');
}
// The frame after the first paint; a window that is not shown gets no
// animation frames, so a timer starts the application anyway.
requestAnimationFrame(() => setTimeout(start, 0));
setTimeout(start, 200);
