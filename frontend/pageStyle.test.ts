// @vitest-environment node
import { describe, expect, test } from 'vitest';
import { cssPieces, rulesForMarkup } from './pageStyle';

describe('cssPieces', () => {
  test('splits top-level rules, at-rules and statements, skipping braces in strings and comments', () => {
    const css =
      '@charset "UTF-8";a{content:"}{"}/* } */@media (max-width:10px){b{c:d}e{f:g}}h::after{content:\'\\\'{\'}';
    expect(cssPieces(css)).toEqual([
      { prelude: '@charset "UTF-8"', block: null },
      { prelude: 'a', block: 'content:"}{"' },
      { prelude: '/* } */@media (max-width:10px)', block: 'b{c:d}e{f:g}' },
      { prelude: 'h::after', block: "content:'\\'{'" },
    ]);
  });

  test.each([
    ['a{b:c', 'leaves a block open'],
    ['a{b:c}}', 'closes a block it did not open'],
    ['a{b:"c}', 'string that does not end'],
    ['a{b:c}/* d', 'comment that does not end'],
    ['a{b:c}d', 'ends inside a rule'],
  ])('refuses broken text: %s', (css, message) => {
    expect(() => cssPieces(css)).toThrow(message);
  });
});

describe('rulesForMarkup', () => {
  const page =
    '<!doctype html><html><head><title>t</title></head><body>' +
    '<div id="root"><main class="card"><h1>Loading</h1><p class="note">Wait</p></main></div></body></html>';

  // A rule whose selector cannot be read is kept (the engine may match it); a
  // state the pointer may give the card at once is treated as given.
  test('keeps the rules the markup meets, with their media blocks, in order and as written', () => {
    const css = [
      ':root{--x: 1px}',
      '*,*:before{box-sizing:border-box}',
      'body{margin:0}',
      '.card{padding:4px}',
      '.table{width:100%}',
      '.card .note,.other{color:red}',
      '.card h1::first-letter{color:blue}',
      '.card:hover{color:green}',
      'button:focus-visible{outline:0}',
      '@media (max-width:960px){.table{x:y}.card{padding:2px}}',
      '@media (min-width:1450px){.table{x:z}}',
      '@media print{@page{size:letter}body{margin:1in}}',
      '@keyframes spin{to{transform:rotate(1turn)}}',
      '.x:has(>.y){a:b}',
      '.table:window-inactive{a:b}',
    ].join('');
    expect(rulesForMarkup(css, page)).toBe(
      [
        ':root{--x: 1px}',
        '*,*:before{box-sizing:border-box}',
        'body{margin:0}',
        '.card{padding:4px}',
        '.card .note,.other{color:red}',
        '.card h1::first-letter{color:blue}',
        '.card:hover{color:green}',
        '@media (max-width:960px){.card{padding:2px}}',
        '@keyframes spin{to{transform:rotate(1turn)}}',
        '.table:window-inactive{a:b}',
      ].join(''),
    );
  });
});
