// The application's module. The built page imports it from its first script,
// a classic one, once the loading card is painted (vite.config.ts says why);
// it fetches the application (React and the frame, some 270 KB) in turn.

// The built page's <style> element holds only the loading card's rules; the
// whole style sheet waits, unread, in a template (pageStyle.ts says why). It
// takes the card's rules' place before anything else is drawn. (In
// development the sheet comes with the frame's module instead.)
const wholeStyleSheet = document.getElementById('pennaroy-style-sheet');
if (wholeStyleSheet instanceof HTMLTemplateElement) {
  const sheet = wholeStyleSheet.content.querySelector('style');
  const cardRules = document.head.querySelector('style');
  if (sheet && cardRules) cardRules.replaceWith(sheet);
  else if (sheet) document.head.append(sheet);
  wholeStyleSheet.remove();
}

void import('./start');
