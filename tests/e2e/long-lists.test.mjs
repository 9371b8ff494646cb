// Long lists in the real window: a church whose donations outgrow one part of
// a table (tests/e2e/prepared.mjs: the ledger and 510 more gifts). The
// Donations page draws the newest rows first with a count line and
// "Show more"; the rest come a part at a time. In English and Spanish.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startPrepared } from './prepared.mjs';
import { ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';

const bodyRows = (page) => page.driver.executeScript('return document.querySelectorAll(".page-panel tbody tr").length');
const countLine = (page) => page.text('.page-panel .table-more [role="status"]');

for (const [language, kind, user, password, texts] of [
  ['English', 'longEnglishLedger', 'sam', 'password-1', {
    dashboard: 'Dashboard', donations: 'Donations', shown: 'Showing 200 of 513 rows.', next: 'Showing 400 of 513 rows.', more: 'Show more',
  }],
  ['Spanish', 'longSpanishLedger', 'ana', 'secreto-123', {
    dashboard: 'Panel principal', donations: 'Donaciones', shown: 'Mostrando 200 de 513 filas.', next: 'Mostrando 400 de 513 filas.', more: 'Mostrar más',
  }],
]) {
  describe(`a long donation list (${language})`, () => {
    let app;
    let page;
    before(async () => {
      app = await startPrepared(kind);
      page = ui(app.driver);
    });
    after(() => app?.stop());

    test('shows the newest part with its count, and the rest on "Show more"', async () => {
      await signInTo(page, user, password, texts.dashboard);
      await frame(page).open(texts.donations);
      await frame(page).waitShown(texts.donations);
      assert.equal(await bodyRows(page), 200);
      assert.equal(await countLine(page), texts.shown);
      // Newest first: the March gifts of the ledger lead, the oldest (January) is not drawn yet.
      const first = await page.text('.page-panel tbody tr:first-child td:nth-child(6)');
      assert.equal(first, 'Cash');
      // The count line and its button close the list.
      const shot = `long-donations-${language === 'English' ? 'en' : 'es'}`;
      const toMore = 'document.querySelector(".table-more").scrollIntoView({block: "center"})';
      await page.driver.executeScript(toMore);
      await page.shotHere(shot);
      await app.resize(1100, 720);
      await page.driver.executeScript(toMore);
      await page.shotHere(`small-${shot}`);
      await app.resize(1280, 820);
      await page.press(texts.more);
      await page.waitText('.page-panel .table-more [role="status"]', texts.next);
      assert.equal(await bodyRows(page), 400);
      await page.press(texts.more);
      await page.waitGone('.page-panel .table-more');
      assert.equal(await bodyRows(page), 513);
      const last = await page.driver.executeScript(
        'const cells = document.querySelectorAll(".page-panel tbody tr:last-child td"); return [...cells].map((c) => c.textContent)',
      );
      // The oldest donation, $50.00 on January 11, closes the list.
      assert.ok(last.includes('$50.00'), JSON.stringify(last));
    });
  });
}
