// Start-up and the pages' own script files in the real window: the page
// carries its loading card and its style sheet before any script runs, the
// frame's script imports no page's file before sign-in (each page's file is
// fetched when its section is first opened), and the scheme serves every
// script file of the build.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { repoRoot } from './harness.mjs';
import { startPrepared } from './prepared.mjs';
import { signInPage, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { shotsAtBothSizes } from './models/admin.mjs';

const builtAssets = path.join(repoRoot, 'build', 'app', 'frontend-dist', 'assets');

// The script files the page loads before anything is opened: its first
// script, the application's module that one imports, the frame that module
// imports in turn, and, over and over, the files those import statically (as
// served; the frame's own dynamic imports, the pages, are left out).
const scriptsAtStart = (driver) =>
  driver.executeAsyncScript(`
    const done = arguments[0];
    (async () => {
      const html = await (await fetch('/index.html')).text();
      const first = new DOMParser().parseFromString(html, 'text/html').querySelector('script[src]').getAttribute('src');
      const seen = new Map();
      const visit = async (file, dynamicLevels) => {
        if (seen.has(file)) return;
        const text = await (await fetch(file)).text();
        seen.set(file, text.length);
        for (const [, name] of text.matchAll(/import(?:[^"'()]*?from)?\\s*["']\\.\\/([^"']+\\.js)["']/g)) {
          await visit(new URL(name, location.origin + file).pathname, 0);
        }
        if (dynamicLevels === 0) return;
        for (const [, name] of text.matchAll(/import\\(\\s*["']\\.\\/([^"']+\\.js)["']\\s*\\)/g)) {
          await visit(new URL(name, location.origin + file).pathname, dynamicLevels - 1);
        }
      };
      await visit(first, 2);
      return [...seen.keys()];
    })().then(done, (e) => done(String(e)));`);

// Opens the section by its sidebar button and waits until its page is drawn
// under the topbar (a page is fetched on its first opening).
async function openAndWaitDrawn(page, label) {
  await frame(page).open(label);
  await frame(page).waitShown(label);
  await page.driver.wait(
    () =>
      page.driver.executeScript(
        `return [...document.querySelector('.workspace').children].some((c) => !c.matches('.topbar') && c.textContent.trim() !== '')`,
      ),
    15000,
    `the ${label} page was not drawn`,
  );
}

describe('start-up and the pages fetched on their first opening', () => {
  test('English: one script before sign-in, each page fetched when first opened, every file served', async () => {
    const app = await startPrepared('englishChurch');
    try {
      const page = ui(app.driver);
      await signInPage(page).waitShown('Sign in');

      // The page itself holds the loading card, painted before its script has run.
      const card = await app.driver.executeAsyncScript(
        `const done = arguments[0];
         fetch('/index.html').then((r) => r.text()).then((html) => {
           const doc = new DOMParser().parseFromString(html, 'text/html');
           done({
             heading: doc.querySelector('#root .auth-card h1')?.textContent,
             intro: doc.querySelector('#root .auth-intro p:last-child')?.textContent,
             scripts: [...doc.querySelectorAll('script')].map((s) => s.getAttribute('src') ?? 'inline'),
             styles: doc.querySelectorAll('style').length,
             wholeSheets: doc.querySelector('head > template#pennaroy-style-sheet')?.content.querySelectorAll('style').length,
             linkedStyles: doc.querySelectorAll('link[rel=stylesheet]').length,
           });
         });`,
      );
      assert.equal(card.heading, 'Loading');
      assert.equal(card.intro, 'Preparing the local database...');
      assert.equal(card.scripts.length, 1);
      assert.match(card.scripts[0], /^\/assets\/boot-[\w-]+\.js$/);
      // Its style sheet too: a linked one was a second request the first paint
      // waited for. The card's own rules are read at once, the whole sheet
      // waits in a template.
      assert.equal(card.styles, 1);
      assert.equal(card.wholeSheets, 1);
      assert.equal(card.linkedStyles, 0);

      // Only the frame's own scripts are loaded at start: no page's file.
      const atStart = await scriptsAtStart(app.driver);
      assert.ok(Array.isArray(atStart) && atStart.includes(card.scripts[0]), String(atStart));
      assert.ok(atStart.some((p) => p.startsWith('/assets/start-')), `the frame is loaded: ${atStart}`);
      for (const page of ['transactions', 'monthlyClose', 'donations', 'reports', 'help']) {
        assert.ok(!atStart.some((p) => p.startsWith(`/assets/${page}-`)), `${page} is not loaded at start`);
      }

      // The scheme serves every script file of the build, whole, under the policy.
      const files = fs.readdirSync(builtAssets).filter((f) => f.endsWith('.js'));
      assert.ok(files.length > 17, `a file per page: ${files.length}`);
      const served = await app.driver.executeAsyncScript(
        `const [files, done] = arguments;
         Promise.all(files.map((f) => fetch('/assets/' + f).then(async (r) => [f, r.status,
           r.headers.get('Content-Type'), r.headers.get('Content-Security-Policy') !== null, (await r.arrayBuffer()).byteLength])))
           .then(done, (e) => done(String(e)));`,
        files,
      );
      for (const [file, status, type, policy, length] of served) {
        assert.equal(status, 200, file);
        assert.match(type, /^text\/javascript/, file);
        assert.ok(policy, file);
        assert.equal(length, fs.statSync(path.join(builtAssets, file)).size, file);
      }

      await signInPage(page).signIn('sam', 'password-1');
      await frame(page).waitShown('Dashboard');
      // Every section draws its page on its first opening (its file fetched) and again on a second.
      for (let round = 0; round < 2; round++) {
        for (const label of await frame(page).sections()) await openAndWaitDrawn(page, label);
      }
      await openAndWaitDrawn(page, 'Transactions');
      await shotsAtBothSizes(app, page, 'startup-transactions-en', false);
    } finally {
      await app.stop();
    }
  });

  test('Spanish: every section opens and draws its page on first opening', async () => {
    const app = await startPrepared('spanishChurch');
    try {
      const page = ui(app.driver);
      await signInPage(page).waitShown('Sign in');
      await signInPage(page).signIn('ana', 'secreto-123');
      await frame(page).waitShown('Panel principal');
      const sections = await frame(page).sections();
      assert.ok(sections.includes('Transacciones'));
      for (const label of sections) await openAndWaitDrawn(page, label);
      await openAndWaitDrawn(page, 'Cierre mensual');
      await shotsAtBothSizes(app, page, 'startup-monthly-close-es', false);
    } finally {
      await app.stop();
    }
  });
});
