// The Annual Statements page in the real window: the letters of every donor
// and of one, in both letter languages, the CSV downloads and the print mode,
// in an English and a Spanish church, at 1280 x 820 and 1100 x 720.
// Screenshots go to build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { english, kinds, spanish, startPrepared } from './prepared.mjs';
import { signInPage, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { printsSeen, recordPrints, statementsPage, waitFile } from './models/statements.mjs';
import { ledgerFor } from '../../frontend/pages/annual-statements/tests/statements.scenarios.mjs';

// Three donors: Ana gave 123.45 and 50.00 in 2026, Bob 20.00 (and 5.00 voided), Carla nothing in 2026.
kinds.statementsEnglish = ledgerFor(english);
kinds.statementsSpanish = ledgerFor(spanish);

async function withApp(kind, values, dashboard, body) {
  const app = await startPrepared(kind);
  try {
    const page = ui(app.driver);
    await app.resize(1280, 820);
    await signInPage(page).signIn(values.username, values.password);
    await frame(page).waitShown(dashboard);
    await body(app, page);
  } finally {
    await app.stop();
  }
}

describe('the Annual Statements page', () => {
  test('English: every donor, letters in Spanish at once, CSV downloads, print, a donor who gave nothing', () =>
    withApp('statementsEnglish', english, 'Dashboard', async (app, page) => {
      const statements = statementsPage(page);
      await frame(page).open('Annual Statements');
      await statements.waitShown('Generate yearly giving letters');
      assert.equal(await statements.enabled('Print / Save PDF'), false);
      await statements.press('Generate preview');
      await statements.waitSummary('2 donor statements · $193.45 total giving for 2026');
      const [ana, bob] = await statements.letters();
      assert.deepEqual(ana.recipient, ['Ana Díaz', 'ana@example.org', '555-0101']);
      assert.equal(ana.church, 'Grace Chapel');
      assert.equal(
        ana.thanks,
        'Thank you for your giving during 2026. According to our records, your total giving was $173.45.',
      );
      assert.deepEqual(ana.rows.slice(1), [
        ['03/05/2026', 'Tithes', 'CHK 101', '$123.45'],
        ['11/20/2026', 'Missions', '—', '$50.00'],
        ['Annual total', '$173.45'],
      ]);
      assert.deepEqual(bob.recipient, ['Bob Lee']);
      await page.shot('statements-en-1280');

      await statements.chooseLanguage('Spanish');
      await page.waitText('.annual-statement .eyebrow', 'RESUMEN ANUAL DE DONACIONES');
      const [anaSpanish] = await statements.letters();
      assert.deepEqual(anaSpanish.rows[1], ['05/03/2026', 'Tithes', 'CHK 101', '$123.45']);
      assert.match(anaSpanish.thanks, /^Gracias por sus donaciones durante el año 2026\./);

      await statements.press('Export detail CSV');
      const detail = await waitFile(path.join(app.downloads, 'annual-donor-statements-2026.csv'));
      assert.equal(
        detail,
        [
          'Year,Donor,Donor Email,Donor Phone,Donation Date,Fund / Department,Reference,Amount',
          '2026,Ana Díaz,ana@example.org,555-0101,05/03/2026,Tithes,CHK 101,123.45',
          '2026,Ana Díaz,ana@example.org,555-0101,20/11/2026,Missions,,50.00',
          '2026,Bob Lee,,,04/07/2026,Tithes,Cash,20.00',
        ].join('\n'),
      );
      await statements.press('Export summary CSV');
      const summary = await waitFile(path.join(app.downloads, 'annual-donor-statements-summary-2026.csv'));
      assert.equal(
        summary,
        [
          'Year,Donor,Donor Email,Donor Phone,Donation Count,Annual Total',
          '2026,Ana Díaz,ana@example.org,555-0101,2,173.45',
          '2026,Bob Lee,,,1,20.00',
        ].join('\n'),
      );

      await recordPrints(page);
      await statements.press('Print / Save PDF');
      await page.driver.wait(async () => (await printsSeen(page)).prints.length === 1, 10000, 'no print');
      const printed = await printsSeen(page);
      assert.deepEqual(printed.prints, ['annual-statements']);
      await page.driver.wait(async () => (await printsSeen(page)).mode === null, 10000, 'the print mode stayed');

      await statements.chooseDonor('Carla Ruiz');
      await statements.press('Generate preview');
      await statements.waitError('No posted donations found for that year.');
      assert.equal(await statements.letterCount(), 0);
      assert.equal(await statements.enabled('Export summary CSV'), false);
      await app.resize(1100, 720);
      await page.shot('statements-en-1100');
    }));

  test('Spanish: one donor in English letters, then an emptied year shows the core text', () =>
    withApp('statementsSpanish', spanish, 'Panel principal', async (app, page) => {
      const statements = statementsPage(page);
      await frame(page).open('Estados anuales');
      await statements.waitShown('Generar cartas anuales de donaciones');
      await statements.chooseDonor('Ana Díaz');
      await statements.press('Generar vista previa');
      await statements.waitSummary('1 estado de donante · $173.45 donados en 2026');
      const [ana] = await statements.letters();
      assert.equal(ana.church, 'Iglesia Central');
      assert.deepEqual(ana.rows[1], ['03/05/2026', 'Tithes', 'CHK 101', '$123.45']);
      await page.shot('statements-es-1280');

      await statements.chooseLanguage('Spanish');
      await page.driver.wait(async () => (await statements.letters())[0].rows[3][0] === 'Total anual', 10000);
      await app.resize(1100, 720);
      await page.shot('statements-es-1100');

      await statements.setYear('');
      await statements.press('Generar vista previa');
      await statements.waitError('Enter a valid statement year.');
      assert.equal(await statements.letterCount(), 1);
      await page.shotHere('statements-es-1100-error');
    }));
});
