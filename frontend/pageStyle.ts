// The build's choice of the style rules the page's own markup (the loading
// card) needs for its first paint. The page carries those rules in its
// <style> element and the whole style sheet, unread, in a template that the
// application's module puts in their place (main.ts). Why: the engine reads
// and indexes every rule of a <style> element before it can lay out anything,
// and the whole sheet's 24 KB cost the first paint some 3 ms, where the
// card's rules cost a fraction of one. Read as template text, the sheet costs
// next to nothing until it is used.
import { JSDOM } from 'jsdom';

// One top-level piece of a style sheet: a rule or at-rule with its block, or
// a statement (`@charset`, `@import`) with none.
export type CssPiece = { prelude: string; block: string | null };

// Splits style sheet text into its top-level pieces, in order. Strings and
// comments are skipped over, so a brace inside them does not count.
export function cssPieces(css: string): CssPiece[] {
  const pieces: CssPiece[] = [];
  let depth = 0;
  let start = 0;
  let open = -1;
  for (let i = 0; i < css.length; i++) {
    const c = css[i];
    if (c === '"' || c === "'") {
      for (i++; i < css.length && css[i] !== c; i++) if (css[i] === '\\') i++;
      if (i >= css.length) throw new Error('the style sheet has a string that does not end');
    } else if (c === '/' && css[i + 1] === '*') {
      const end = css.indexOf('*/', i + 2);
      if (end < 0) throw new Error('the style sheet has a comment that does not end');
      i = end + 1;
    } else if (c === '{') {
      if (depth++ === 0) open = i;
    } else if (c === '}') {
      if (depth === 0) throw new Error('the style sheet closes a block it did not open');
      if (--depth === 0) {
        pieces.push({ prelude: css.slice(start, open).trim(), block: css.slice(open + 1, i) });
        start = i + 1;
      }
    } else if (c === ';' && depth === 0) {
      pieces.push({ prelude: css.slice(start, i).trim(), block: null });
      start = i + 1;
    }
  }
  if (depth !== 0) throw new Error('the style sheet leaves a block open');
  if (css.slice(start).trim() !== '') throw new Error('the style sheet ends inside a rule');
  return pieces;
}

// Pseudo-elements draw on the element they belong to, and a state the
// pointer or the keyboard may give the card at once (hover, focus) could
// apply at the first paint: both are dropped from a selector before it is
// matched, so such rules are kept.
const pseudoElement = /::?(?:before|after|first-line|first-letter|marker|placeholder|selection)\b|::[\w-]+(?:\([^)]*\))?/g;
const pointerState = /:(?:hover|focus-visible|focus-within|focus|active)\b/g;

// The rules of `css` that apply to some element of the page `html`, with
// the at-rule blocks around them, in their order and text as written.
// When in doubt a piece is kept: a statement, an at-rule other than @media,
// a selector the matcher cannot read. Rules for print alone are left out.
export function rulesForMarkup(css: string, html: string): string {
  const { document } = new JSDOM(html).window;
  const elements = [...document.querySelectorAll('*')];
  const applies = (selectors: string): boolean => {
    const bare = selectors.replace(pseudoElement, '').replace(pointerState, '');
    const list = bare
      .split(',')
      .map((s) => s.trim() || '*')
      .join(',');
    try {
      return elements.some((element) => element.matches(list));
    } catch {
      return true;
    }
  };
  const choose = (text: string): string =>
    cssPieces(text)
      .map(({ prelude, block }) => {
        if (block === null) return `${prelude};`;
        // The card is on the screen, never printed: print rules wait.
        if (/^@media\s*print$/i.test(prelude)) return '';
        if (/^@media\b/i.test(prelude)) {
          const inner = choose(block);
          return inner === '' ? '' : `${prelude}{${inner}}`;
        }
        if (prelude.startsWith('@')) return `${prelude}{${block}}`;
        return applies(prelude) ? `${prelude}{${block}}` : '';
      })
      .join('');
  return choose(css);
}
