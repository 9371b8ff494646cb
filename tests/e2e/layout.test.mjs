// Every page of the sidebar as a treasurer sees it, at the window's size
// (1280 x 820) and its smallest (1100 x 720), in English and Spanish, on a
// church whose every table is full and whose names, amounts and phone
// numbers are long (tests/e2e/prepared.mjs: the full church). At 1280 every
// column shows; at 1100 a wide table scrolls inside its panel with a visible
// sign; no cell is cut, no amount, date or word breaks; every summary card
// holds its whole figure, up to eight figures before the point; an open
// dialog's buttons are on screen. Screenshots of each page at both sizes are saved.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { english, spanish, startPrepared } from './prepared.mjs';
import { recoveryKeyDialog, setupPage, ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { answerPrompt, settingsPage } from './models/admin.mjs';
import { cardFigures, layoutFaults, pageHeight } from './models/tableLayout.mjs';
import { registeredSectionCount } from './sections.mjs';

// The buttons that fill a page's tables (the summaries, the audit entries,
// the letters and the users are loaded on request), in both languages.
const loaders = [
  'Calculate month', 'Calcular mes',
  'Calculate year', 'Calcular año',
  'Refresh audit', 'Actualizar auditoría',
  'Generate preview', 'Generar vista previa',
  'Calculate report', 'Calcular reporte',
  'Calculate board report', 'Calcular reporte de junta',
  'Refresh', 'Actualizar',
];

// Presses the loaders shown on the page, then lets the answers arrive.
async function fillTables(page) {
  const pressed = await page.driver.executeScript(
    `const names = arguments[0];
     const found = [...document.querySelectorAll('.workspace button')]
       .filter((b) => names.includes(b.textContent.trim()) && !b.disabled);
     found.forEach((b) => b.click());
     return found.length`,
    loaders,
  );
  if (pressed > 0) await settle(page, 700);
}

async function settle(page, ms = 250) {
  await page.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, ${ms})));`,
  );
}

const sizes = [
  [1280, 820, true],
  [1100, 720, false],
];

for (const [language, kind, user, password, texts] of [
  ['English', 'fullEnglishChurch', 'sam', 'password-1', {
    dashboard: 'Dashboard', batches: 'Weekly Batches', audit: 'Audit Log',
  }],
  ['Spanish', 'fullSpanishChurch', 'ana', 'secreto-123', {
    dashboard: 'Panel principal', batches: 'Cierre semanal', audit: 'Auditoría',
  }],
]) {
  const tag = language === 'English' ? 'en' : 'es';
  describe(`the layout of every page (${language})`, () => {
    let app;
    let page;
    before(async () => {
      app = await startPrepared(kind);
      page = ui(app.driver);
      await signInTo(page, user, password, texts.dashboard);
    });
    after(() => app?.stop());

    test('every table shows its columns whole at 1280 x 820 and scrolls visibly at 1100 x 720; every card holds its figure', async () => {
      const sections = await frame(page).sections();
      assert.equal(sections.length, registeredSectionCount(), 'the Admin sees every section');
      const found = [];
      // Cards of totals whose largest amount has fewer than eight figures
      // before the point: the church's figures no longer test the widest.
      const small = [];
      for (const [index, section] of sections.entries()) {
        await app.resize(1280, 820);
        await frame(page).open(section);
        await frame(page).waitShown(section);
        await fillTables(page);
        const tabs = await page.all('.report-tab');
        const views = tabs.length > 0 ? tabs.length : 1;
        for (let view = 0; view < views; view += 1) {
          if (tabs.length > 0) {
            await app.resize(1280, 820);
            await (await page.all('.report-tab'))[view].click();
            await fillTables(page);
          }
          const amounts = (await cardFigures(page)).filter((figure) => /^-?\$\d/.test(figure));
          if (amounts.length > 0 && !amounts.some((figure) => /^-?\$\d{2},\d{3},\d{3}\.\d{2}$/.test(figure))) {
            small.push(`${section}${views > 1 ? ` tab ${view + 1}` : ''}: no card figure of eight places among ${amounts.join(' ')}`);
          }
          for (const [width, height, mustFit] of sizes) {
            await app.resize(width, height);
            await settle(page);
            const name = `layout-${tag}-${String(index + 1).padStart(2, '0')}${views > 1 ? `-${view + 1}` : ''}-${width}`;
            await page.shot(name);
            // And one with the page's first table at the top of the window, where it lies lower down.
            const below = await page.driver.executeScript(
              `const t = [...document.querySelectorAll('.workspace table')].find((e) => e.getClientRects().length);
               if (!t || t.getBoundingClientRect().top < innerHeight / 2) return false;
               t.scrollIntoView({ block: 'start' });
               window.scrollBy(0, -60);
               return true;`,
            );
            if (below) await page.shotHere(`${name}-table`);
            for (const fault of await layoutFaults(page, { mustFit })) found.push(`${section} at ${width} x ${height}: ${fault}`);
          }
        }
      }
      assert.deepEqual([...found, ...small], []);
    });

    test('a full page of audit entries stays readable and bounded at 1100 x 720', async () => {
      await app.resize(1100, 720);
      await frame(page).open(texts.audit);
      await frame(page).waitShown(texts.audit);
      await fillTables(page);
      const rows = await page.driver.executeScript('return document.querySelectorAll(".audit-log-page tbody tr").length');
      assert.equal(rows, 200);
      const height = await pageHeight(page);
      assert.ok(height < 40000, `the page is ${height} px tall`);
      // The tallest image is a box that scrolls, not a column of forty lines.
      const tallest = await page.driver.executeScript(
        'return Math.max(...[...document.querySelectorAll(".audit-log-page td code")].map((c) => c.getBoundingClientRect().height))',
      );
      assert.ok(tallest < 14 * 20, `an image is ${tallest} px tall`);
      await app.resize(1280, 820);
    });

    test("the weekly batch close dialog's buttons stay on screen under an error line at 1100 x 720", async () => {
      await app.resize(1100, 720);
      await frame(page).open(texts.batches);
      await frame(page).waitShown(texts.batches);
      // The open batch's "Close" in its row.
      await page.click('.page-panel td .row-actions button.primary');
      await page.css('[role=dialog] [name="countedTotal"]');
      // A counted total that differs, and no note: the dialog refuses with an error line.
      await page.fill('[role=dialog] [name="countedTotal"]', '1.00');
      await page.click('[role=dialog] button[type="submit"]');
      await page.css('[role=dialog] .error-message');
      await settle(page);
      await page.shotHere(`layout-${tag}-batch-close-error-1100`);
      assert.deepEqual(await layoutFaults(page, { mustFit: false }), []);
      // The error line itself is in sight, not under the pinned buttons.
      const errorSeen = await page.driver.executeScript(
        `const e = document.querySelector('[role=dialog] .error-message');
         const r = e.getBoundingClientRect();
         const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return r.bottom <= innerHeight && e.contains(top);`,
      );
      assert.equal(errorSeen, true);
      await page.click('[role=dialog] .modal-actions button[type="button"]');
      await page.waitGone('[role=dialog]');
      await app.resize(1280, 820);
    });
  });
}

// The recovery key dialog, shown once after the first-run setup and again for
// a new key from Settings, at both window sizes and in both languages: nothing
// in its card needs sideways scrolling, and its buttons are in view.
for (const [language, values, texts] of [
  ['English', english, { dashboard: 'Dashboard', settings: 'Settings' }],
  ['Spanish', spanish, { dashboard: 'Panel principal', settings: 'Configuración' }],
]) {
  const tag = language === 'English' ? 'en' : 'es';
  test(`the recovery key dialog needs no sideways scrolling, first run and from Settings (${language})`, async () => {
    const app = await startPrepared('termsAccepted');
    try {
      const page = ui(app.driver);
      const found = [];
      const measureDialog = async (when) => {
        for (const [width, height] of [[1280, 820], [1100, 720]]) {
          await app.resize(width, height);
          await settle(page);
          await page.shot(`layout-${tag}-recovery-key-${when}-${width}`);
          for (const fault of await layoutFaults(page, { mustFit: true })) found.push(`${when} at ${width} x ${height}: ${fault}`);
        }
      };
      const setup = setupPage(page);
      await setup.waitShown('Set up Pennaroy');
      await setup.fill({ ...values, phone: '(787) 555-0100', email: 'tesoreria@iglesia.example', confirmPassword: values.password });
      await setup.submit();
      const dialog = recoveryKeyDialog(page);
      await dialog.waitShown();
      await measureDialog('first-run');
      await dialog.saved();
      await dialog.waitGone();

      await app.resize(1280, 820);
      await signInTo(page, values.username, values.password, texts.dashboard, null);
      await frame(page).open(texts.settings);
      await frame(page).waitShown(texts.settings);
      await settingsPage(page).rotateKey();
      await answerPrompt(page, true);
      await dialog.waitShown();
      await measureDialog('settings');
      assert.deepEqual(found, []);
    } finally {
      await app.stop();
    }
  });
}
