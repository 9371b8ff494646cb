// What a person cannot see on a page: the layout faults of its tables and of
// an open dialog, measured in the window itself. Each fault is a sentence
// naming the table (by the heading above it) and what is wrong.
//
//   const faults = await layoutFaults(page, { mustFit: true });   // at 1280 x 820
//   assert.deepEqual(faults, []);
//
// A table:
//  - must not make the page itself scroll sideways;
//  - with `mustFit`, shows every column without scrolling; otherwise it may be
//    wider than its panel only inside a scroller that shows it: a shaded edge
//    that changes as it scrolls, or a scroll bar that takes room on screen;
//    scrolled to its end, its last column lies inside the panel;
//  - has no cell whose content is wider than the cell (cut, or drawn over the
//    next cell) nor an element inside a cell that hides part of its text;
//  - breaks no word, amount, date, time or phone number across two lines (text
//    may wrap between words and after a hyphen); data images in `code` blocks
//    are exempt.
// A summary card (the totals above a page's tables): its figure lies whole
// inside the card's border, on top (not under the next card), and an amount
// stays on one line; a card of an amount would hold the widest, "-$99,999,999.99",
// so too (tried in its place for the measure, then put back).
// An open dialog: nothing in its card needs sideways scrolling; every button
// lies inside the window and is the topmost thing at its centre (not scrolled
// away inside the card, not covered).

// The in-page measure; `arguments[0]` is `mustFit`. Rows past the first 60 of
// a table are not measured: they repeat the same columns.
const measure = `
const mustFit = arguments[0];
const done = arguments[arguments.length - 1];
const faults = [];
const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
const nameOf = (table) => {
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT);
  let last = '';
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node === table) break;
    if (/^H[1-4]$/.test(node.tagName) && shown(node)) last = node.textContent.trim();
  }
  const head = [...table.querySelectorAll('thead th')].map((th) => th.textContent.trim()).slice(0, 3).join('|');
  return '"' + last + '" [' + head + ']';
};
// Two rectangles on different lines: their tops differ by more than half a line.
const spansLines = (range) => {
  const rects = [...range.getClientRects()].filter((r) => r.width > 0);
  if (rects.length < 2) return false;
  const tops = rects.map((r) => r.top);
  const height = Math.min(...rects.map((r) => r.height));
  return Math.max(...tops) - Math.min(...tops) > height / 2;
};
const whole = [
  ['amount', /-?\\$\\d[\\d,]*\\.\\d{2}/g],
  ['date', /\\b\\d{1,2}\\/\\d{1,2}\\/\\d{4}\\b|\\b\\d{4}-\\d{2}-\\d{2}\\b/g],
  ['time', /\\b\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\s?[AaPp]\\.?\\s?[Mm]\\.?)?/g],
  ['phone', /\\(\\d{3}\\)\\s?\\d{3}-\\d{4}|\\b\\d{3}[-.]\\d{3}[-.]\\d{4}\\b/g],
  // A word, or the part of a hyphenated one up to its hyphen (where text may wrap).
  ['word', /[^\\s-]+-*/g],
];
const scrollerOf = (table) => {
  for (let node = table.parentElement; node && node !== document.body; node = node.parentElement) {
    if (getComputedStyle(node).overflowX !== 'visible') return node;
  }
  return null;
};
const cue = (scroller) => {
  const style = getComputedStyle(scroller);
  const after = getComputedStyle(scroller, '::after');
  const before = getComputedStyle(scroller, '::before');
  return [style.boxShadow, style.backgroundImage, after.boxShadow, after.backgroundImage, before.boxShadow, before.backgroundImage]
    .join(' ')
    .replace(/none/g, '')
    .trim();
};

if (document.scrollingElement.scrollWidth > innerWidth + 1) {
  faults.push('the page is ' + document.scrollingElement.scrollWidth + ' px wide in a ' + innerWidth + ' px window');
}

for (const table of document.querySelectorAll('table')) {
  if (!shown(table) || table.closest('.print-only')) continue;
  const name = nameOf(table);
  const scroller = scrollerOf(table);
  const panel = table.closest('.sub-panel, .panel, .modal-card, .printable-report, .annual-statement') || document.body;
  const panelRect = panel.getBoundingClientRect();
  if (!scroller) {
    if (table.getBoundingClientRect().right > panelRect.right + 1) {
      faults.push(name + ': wider than its panel and nothing scrolls it');
    }
  } else {
    const wider = scroller.scrollWidth > scroller.clientWidth + 1;
    const overflow = getComputedStyle(scroller).overflowX;
    if (scroller.getBoundingClientRect().right > Math.min(panelRect.right, innerWidth) + 1) {
      faults.push(name + ': its scroller reaches past its panel');
    }
    if (wider && (overflow === 'hidden' || overflow === 'clip')) {
      faults.push(name + ': ' + scroller.scrollWidth + ' px cut to ' + scroller.clientWidth + ' px');
    } else if (wider && mustFit) {
      faults.push(name + ': ' + scroller.scrollWidth + ' px wide in a ' + scroller.clientWidth + ' px panel');
    } else if (wider) {
      const rect = scroller.getBoundingClientRect();
      const barRoom = scroller.offsetHeight - scroller.clientHeight - parseFloat(getComputedStyle(scroller).borderTopWidth) - parseFloat(getComputedStyle(scroller).borderBottomWidth);
      const barInView = barRoom > 0 && rect.bottom <= innerHeight && rect.bottom > 0;
      const start = scroller.scrollLeft;
      const atRest = cue(scroller);
      scroller.scrollLeft = scroller.scrollWidth;
      scroller.dispatchEvent(new Event('scroll'));
      await frame();
      const atEnd = cue(scroller);
      const lastHead = table.querySelector('thead tr') ? table.querySelector('thead tr').lastElementChild : null;
      if (lastHead && lastHead.getBoundingClientRect().right > scroller.getBoundingClientRect().right + 1) {
        faults.push(name + ': its last column cannot be scrolled into view');
      }
      scroller.scrollLeft = start;
      scroller.dispatchEvent(new Event('scroll'));
      await frame();
      if (!barInView && (atRest === '' || atRest === atEnd)) {
        faults.push(name + ': ' + scroller.scrollWidth + ' px wide in a ' + scroller.clientWidth + ' px panel with no visible sign that it scrolls');
      }
    }
  }

  const rows = [...table.rows].slice(0, 61);
  for (const row of rows) {
    for (const cell of row.cells) {
      if (!shown(cell)) continue;
      const text = cell.textContent.trim().replace(/\\s+/g, ' ').slice(0, 50);
      if (cell.scrollWidth > cell.clientWidth + 1) {
        faults.push(name + ': "' + text + '" is wider than its cell (' + cell.scrollWidth + ' > ' + cell.clientWidth + ')');
      }
      for (const inner of cell.querySelectorAll('*')) {
        const style = getComputedStyle(inner);
        if (style.overflowX !== 'visible' && inner.scrollWidth > inner.clientWidth + 1) {
          faults.push(name + ': "' + inner.textContent.trim().slice(0, 50) + '" is cut inside its cell');
        }
      }
      const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (node.parentElement.closest('code, pre') || !shown(node.parentElement)) continue;
        const seen = new Set();
        for (const [kind, pattern] of whole) {
          for (const match of node.data.matchAll(pattern)) {
            if (seen.has(match.index)) continue;
            const range = document.createRange();
            range.setStart(node, match.index);
            range.setEnd(node, match.index + match[0].length);
            if (spansLines(range)) {
              faults.push(name + ': the ' + kind + ' "' + match[0] + '" breaks across lines');
              seen.add(match.index);
            }
          }
        }
      }
    }
  }
}

for (const card of document.querySelectorAll('.summary-card')) {
  const figure = card.querySelector('strong');
  if (!shown(card) || card.closest('.print-only') || !figure || !shown(figure)) continue;
  const text = figure.textContent.trim();
  const label = 'the card figure "' + text + '"';
  const wholeFigure = () => {
    const range = document.createRange();
    range.selectNodeContents(figure);
    return range;
  };
  const textRects = () => [...wholeFigure().getClientRects()].filter((r) => r.width > 0);
  card.scrollIntoView({ block: 'center' });
  await frame();
  const style = getComputedStyle(card);
  const box = card.getBoundingClientRect();
  const inside = { left: box.left + parseFloat(style.borderLeftWidth), right: box.right - parseFloat(style.borderRightWidth) };
  const rects = textRects();
  const left = Math.min(...rects.map((r) => r.left));
  const right = Math.max(...rects.map((r) => r.right));
  if (left < inside.left - 1 || right > inside.right + 1) {
    faults.push(label + ' runs out of its card (' + Math.round(left) + '-' + Math.round(right) + ' px in a card ' + Math.round(inside.left) + '-' + Math.round(inside.right) + ' px)');
    continue;
  }
  const amount = /^-?\\$\\d/.test(text);
  if (amount && spansLines(wholeFigure())) faults.push(label + ' breaks across lines');
  if (amount) {
    const shownNodes = [...figure.childNodes];
    figure.replaceChildren(document.createTextNode('-$99,999,999.99'));
    const widest = textRects();
    if (Math.max(...widest.map((r) => r.right)) > inside.right + 1 || Math.min(...widest.map((r) => r.left)) < inside.left - 1 || spansLines(wholeFigure())) {
      faults.push('the card of "' + text + '" cannot hold "-$99,999,999.99" on one line (' + Math.round(inside.right - inside.left) + ' px inside its border)');
    }
    figure.replaceChildren(...shownNodes);
  }
  for (const r of rects) {
    for (const x of document.querySelector('[role=dialog]') ? [] : [r.left + 1, r.right - 1]) {
      const top = document.elementFromPoint(x, r.top + r.height / 2);
      if (!top || !card.contains(top)) {
        faults.push(label + ' is covered by ' + (top ? top.tagName + '.' + top.className : 'nothing'));
        break;
      }
    }
  }
}
window.scrollTo(0, 0);
await frame();

for (const dialog of document.querySelectorAll('[role=dialog]')) {
  for (const card of dialog.querySelectorAll('.modal-card')) {
    if (shown(card) && card.scrollWidth > card.clientWidth + 1) {
      faults.push('dialog "' + dialog.getAttribute('aria-label') + '" holds ' + card.scrollWidth + ' px of content in a ' + card.clientWidth + ' px card');
    }
  }
  for (const button of dialog.querySelectorAll('button')) {
    if (!shown(button)) continue;
    const r = button.getBoundingClientRect();
    const label = '"' + button.textContent.trim() + '"';
    if (r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth) {
      faults.push('dialog button ' + label + ' lies outside the ' + innerWidth + ' x ' + innerHeight + ' window');
      continue;
    }
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (!top || !(top === button || button.contains(top))) {
      faults.push('dialog button ' + label + ' is hidden under ' + (top ? top.tagName + '.' + top.className : 'nothing'));
    }
  }
}
done([...new Set(faults)]);
`;

/** The layout faults of the page as it is on screen now (scrolled to the top). */
export async function layoutFaults(page, { mustFit }) {
  await page.driver.executeScript('window.scrollTo(0, 0)');
  return page.driver.executeAsyncScript(`(async () => { ${measure} })(...arguments)`, mustFit);
}

/** The figures of the summary cards on screen, in page order. */
export function cardFigures(page) {
  return page.driver.executeScript(
    `return [...document.querySelectorAll('.summary-card strong')]
       .filter((e) => e.getClientRects().length > 0 && !e.closest('.print-only'))
       .map((e) => e.textContent.trim())`,
  );
}

/** How tall the whole page is, in pixels. */
export function pageHeight(page) {
  return page.driver.executeScript('return document.scrollingElement.scrollHeight');
}
