// Focus the program moves never lands out of sight. Below the two-column width
// a page's form sits under its list; at a church with 300 gifts and 300
// expenses the donation form is many thousand pixels down. Opening each page
// from the sidebar and each of the Dashboard's quick links, starting a
// correction and cancelling it, and closing a dialog, the focused element
// shows whole in the window and inside every scroller around it, nothing
// covers it, and a key typed there changes a field on screen. English and
// Spanish, at 1280 x 820 and 1100 x 720. Screenshots go to build/e2e-screenshots/.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { english, kinds, ledger, spanish, startPrepared, year } from './prepared.mjs';
import { signInTo, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { fixedSections } from './sections.mjs';

const token = (r) => r.setup.ok.sessionToken;
const asAdmin = (cmd, input) => (r) => ({ cmd, args: { input, sessionToken: token(r) } });

// 300 gifts in February and 300 expenses in late March, all Tithes / Checking,
// small enough that the fund never runs short.
const longBooks = (setup) => [
  ...ledger(setup),
  ...Array.from({ length: 300 }, (_, i) => (r) =>
    asAdmin('create_donation', {
      date: `${year}-02-${String(1 + (i % 28)).padStart(2, '0')}`, donorId: r.donors.ok[0].id, weeklyBatchId: null,
      fund: 'Tithes', account: 'Checking', amountCents: 200 + i, reference: `Envelope ${i + 1}`,
    })(r)),
  ...Array.from({ length: 300 }, (_, i) =>
    asAdmin('create_expense', {
      date: `${year}-03-${String(10 + (i % 18)).padStart(2, '0')}`, payee: `Supplier ${i + 1}`, fund: 'Tithes',
      account: 'Checking', amountCents: 50 + (i % 50), category: 'Supplies', reference: '', notes: '',
    })),
];
kinds.focusEnglish = longBooks(english);
kinds.focusSpanish = longBooks(spanish);

// Waits until the page under the topbar is drawn and its arrival has run
// (a page's code may still be coming on its first opening), then lets the
// answers it asked for land.
async function settle(page) {
  await page.driver.wait(
    () => page.driver.executeScript('return document.querySelector(".workspace > :not(.topbar)") !== null'),
    15000,
    'the page never came',
  );
  await page.driver.executeAsyncScript(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));',
  );
}

// The focused element and where it stands: whole inside the window and inside
// every box around it that clips (a scroller), and the topmost element at the
// middle of what shows of it is it (nothing covers it). A box larger than the
// window (a list given the focus) counts when a good part of it shows. Answers
// null when all holds, else a line saying what is wrong.
const whereFocusIs = `
  const e = document.activeElement;
  if (!e || e === document.body) return 'nothing focused';
  const name = e.tagName.toLowerCase() + (e.getAttribute('name') ? '[name=' + e.getAttribute('name') + ']' : ':' + e.textContent.trim().slice(0, 30));
  const r = e.getBoundingClientRect();
  let top = 0, left = 0, bottom = innerHeight, right = innerWidth;
  for (let n = e.parentElement; n && n !== document.body && n !== document.documentElement; n = n.parentElement) {
    const s = getComputedStyle(n);
    if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
    const b = n.getBoundingClientRect();
    top = Math.max(top, b.top + n.clientTop); bottom = Math.min(bottom, b.top + n.clientTop + n.clientHeight);
    left = Math.max(left, b.left + n.clientLeft); right = Math.min(right, b.left + n.clientLeft + n.clientWidth);
  }
  const shows = (from, to, start, end) => to - from > end - start
    ? Math.min(to, end) - Math.max(from, start) >= 40
    : from >= start - 0.5 && to <= end + 0.5;
  const box = (a, b, c, d) => Math.round(a) + ',' + Math.round(b) + '..' + Math.round(c) + ',' + Math.round(d);
  if (r.width === 0 || !shows(r.top, r.bottom, top, bottom) || !shows(r.left, r.right, left, right)) {
    return name + ' at ' + box(r.left, r.top, r.right, r.bottom) + ', shown ' + box(left, top, right, bottom);
  }
  const x = (Math.max(r.left, left) + Math.min(r.right, right)) / 2;
  const y = (Math.max(r.top, top) + Math.min(r.bottom, bottom)) / 2;
  const hit = document.elementFromPoint(x, y);
  if (!hit || !e.contains(hit)) return name + ' covered by ' + (hit ? hit.tagName + '.' + hit.className : 'nothing');
  return null;`;

// Types one key into the focused field, as a person does: a letter a choice
// answers to, or a letter for a text. Answers null when the typing changed
// the focused field and it still shows, else what went wrong.
async function typeHere(page) {
  const key = await page.driver.executeScript(`
    const e = document.activeElement;
    if (e instanceof HTMLSelectElement) {
      const o = [...e.options].find((o) => o.value !== '' && o.value !== e.value && /^[A-Za-z]/.test(o.text));
      return o ? o.text[0] : null;
    }
    if (e instanceof HTMLTextAreaElement || (e instanceof HTMLInputElement && /^(text|search|email|tel|password|)$/.test(e.type))) {
      return /decimal|numeric/.test(e.inputMode) ? '7' : 'J';
    }
    return null;`);
  if (key === null) return null; // not a field that takes a letter
  const before = await page.driver.executeScript('return [document.activeElement, document.activeElement.value]');
  await page.pressKey(key);
  const after = await page.driver.executeScript('return [document.activeElement, document.activeElement.value]');
  if (after[1] === before[1]) return `typing "${key}" changed nothing in the focused field`;
  const where = await page.driver.executeScript(whereFocusIs);
  return where === null ? null : `after typing "${key}": ${where}`;
}

// A section's name in the sidebar's language, from its English one.
const sectionIn = (language, name) => fixedSections[language][fixedSections.English.indexOf(name)];

for (const [language, kind, user, password, words] of [
  ['English', 'focusEnglish', 'sam', 'password-1', {
    dashboard: 'Dashboard', quick: ['New Donation', 'New Donor', 'New Expense', 'Annual Statement'], tag: 'en',
  }],
  ['Spanish', 'focusSpanish', 'ana', 'secreto-123', {
    dashboard: 'Panel principal', quick: ['Nueva donación', 'Nuevo donante', 'Nuevo gasto', 'Estado anual'], tag: 'es',
  }],
]) {
  describe(`focus in view at a church with 300 gifts and 300 expenses (${language})`, () => {
    let app;
    let page;
    before(async () => {
      app = await startPrepared(kind);
      page = ui(app.driver);
      await app.resize(1280, 820);
      await signInTo(page, user, password, words.dashboard);
    });
    after(() => app?.stop());

    for (const [width, height] of [[1280, 820], [1100, 720]]) {
      test(`every page opening and quick link at ${width} x ${height} focuses what shows`, async () => {
        await app.resize(width, height);
        const top = frame(page);
        const faults = [];
        const check = async (what, typing) => {
          await settle(page);
          const where = await page.driver.executeScript(whereFocusIs);
          if (where !== null) faults.push(`${what}: ${where}`);
          else if (typing) {
            const typed = await typeHere(page);
            if (typed !== null) faults.push(`${what}: ${typed}`);
          }
        };
        // Where typing goes in the field the page chose: the entry forms and Settings.
        const typedOn = new Set(['Donations', 'Expenses', 'Settings'].map((name) => sectionIn(language, name)));
        const linkedTo = ['Donations', 'Donors', 'Expenses', 'Annual Statements'].map((name) => sectionIn(language, name));
        for (const section of fixedSections[language]) {
          await top.open(section);
          await top.waitShown(section);
          await check(`opening ${section}`, typedOn.has(section));
        }
        for (const [i, link] of words.quick.entries()) {
          await top.open(words.dashboard);
          await top.waitShown(words.dashboard);
          await settle(page);
          await page.press(link);
          await top.waitShown(linkedTo[i]);
          await check(`quick link ${link}`, true);
          if (i === 0) await page.shotHere(`focus-new-donation-${words.tag}-${width}`);
        }
        assert.deepEqual(faults, []);
      });
    }

    test('a correction and its cancel, and a dialog closing, leave the focus in view (1100 x 720)', async () => {
      await app.resize(1100, 720);
      const top = frame(page);
      const faults = [];
      const check = async (what) => {
        await settle(page);
        const where = await page.driver.executeScript(whereFocusIs);
        if (where !== null) faults.push(`${what}: ${where}`);
      };
      for (const section of [sectionIn(language, 'Donations'), sectionIn(language, 'Expenses')]) {
        await top.open(section);
        await top.waitShown(section);
        await settle(page);
        // Edit on the list's first row moves the focus to the form, far below.
        await page.click('.page-panel tbody tr:first-child [data-edit-id]');
        await check(`${section}: Edit`);
        // Cancel gives it back to that row's Edit button, far above.
        await page.click('.form-panel button.full-width[type="button"]');
        await check(`${section}: Cancel`);
        if (!(await page.driver.executeScript('return document.activeElement.hasAttribute("data-edit-id")'))) {
          faults.push(`${section}: Cancel left the focus off the row's Edit`);
        }
        // A dialog opened from the list and shut gives the focus back to its opener in view.
        await page.driver.executeScript('window.scrollTo(0, 0)');
        await page.click('.page-panel tbody tr:nth-child(2) button.danger');
        await page.css('[aria-modal="true"]');
        await page.driver.executeScript('document.scrollingElement.scrollTop = document.scrollingElement.scrollHeight');
        await page.click('[aria-modal="true"] .modal-actions button[type="button"]');
        await page.waitGone('[aria-modal="true"]');
        await check(`${section}: dialog closed`);
        // A void takes its row away: the focus stays with the list, where the user was.
        await page.click('.page-panel tbody tr:nth-child(2) button.danger');
        await page.css('[aria-modal="true"]');
        await page.pressKey('Entered twice');
        await page.click('[aria-modal="true"] button[type="submit"]');
        await page.waitGone('[aria-modal="true"]');
        await check(`${section}: row voided`);
        if (!(await page.driver.executeScript('return document.activeElement.closest(".page-panel") !== null'))) {
          faults.push(`${section}: the focus left the list after a void`);
        }
      }
      await page.shotHere(`focus-dialog-closed-${words.tag}`);
      assert.deepEqual(faults, []);
    });
  });
}
