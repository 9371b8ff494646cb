// The page's module script: it fetches the application (React and the frame,
// some 270 KB) only once the page's own loading card has been painted, so
// the window shows the card as soon as the page and its style sheet are
// here instead of after the application's script is read and run. The
// engine holds back a page's first paint while a load it started is still
// coming, unless the page already shows a good deal of text (the card shows
// little), so the fetch waits for the card's first paint itself, not only
// for an animation frame.
let started = false;
function start(): void {
  if (started) return;
  started = true;
  void import('./start');
}
const painted = () => performance.getEntriesByType('paint').some((e) => e.name === 'first-contentful-paint');
if (painted() || typeof PerformanceObserver === 'undefined') {
  start();
} else {
  new PerformanceObserver((list, observer) => {
    if (list.getEntries().some((e) => e.name === 'first-contentful-paint')) {
      observer.disconnect();
      setTimeout(start, 0);
    }
  }).observe({ type: 'paint', buffered: true });
  // A window that is not shown paints nothing; the application starts anyway.
  setTimeout(start, 500);
}
