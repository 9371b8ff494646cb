// The Monthly Close and Annual Close pages in the real window, as a
// treasurer works through a month end and a year end: a month with a
// negative fund is flagged and cannot be closed; once fixed it is closed, an
// expense dated in it is refused, and it is reopened with a reason; then all
// months and the year are closed and the year reopened. Both board reports
// are exported (read on disk) and printed (to a PDF in this test build).
// English and Spanish, screenshots at 1280 x 820 and 1100 x 720 in
// build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { english, spanish, startPrepared } from './prepared.mjs';
import { signInPage, ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { annualClosePage, monthlyClosePage } from './models/close.mjs';
import { keepPrintedPdf } from './models/printed.mjs';
import { screenshotDir } from './ui.mjs';

const monthClosedText = 'This month is closed. Reopen the month before changing transactions.';

async function withApp(kind, body) {
  const app = await startPrepared(kind, { printToPdf: true });
  try {
    await body(app, ui(app.driver));
  } finally {
    await app.stop();
  }
}

const signIn = (page, values, dashboard) => signInTo(page, values.username, values.password, dashboard, null);

// Changes made beside the page through the core's commands, under a session of their own.
async function asTreasurer(app, values, work) {
  const login = await app.invoke('login', { input: { username: values.username, password: values.password } });
  const sessionToken = login.ok.sessionToken;
  try {
    return await work(sessionToken);
  } finally {
    await app.invoke('logout', { sessionToken });
  }
}

const donation = (sessionToken, donorId, date, amountCents) => ({
  input: { date, donorId, weeklyBatchId: null, fund: 'General', account: 'Checking', amountCents, reference: '' },
  sessionToken,
});

const expense = (sessionToken, date) => ({
  input: {
    date,
    payee: 'Office Supply',
    fund: 'General',
    account: 'Checking',
    amountCents: 500,
    category: 'Office',
    reference: '',
    notes: '',
  },
  sessionToken,
});

// A donation that lifts March above zero, recorded beside the page, then a new sign-in to load it.
async function fixMarch(app, page, values, dashboard) {
  await asTreasurer(app, values, async (token) => {
    const donors = await app.invoke('list_donors', { sessionToken: token });
    const id = donors.ok?.[0]?.id;
    const answer = await app.invoke('create_donation', donation(token, id, '2026-03-20', 10000));
    assert.ok(answer.ok, JSON.stringify(answer));
  });
  await frame(page).signOut();
  await signIn(page, values, dashboard);
}

// Records every value the print mode takes, so a test sees the mode a print set.
async function watchPrintModes(page) {
  await page.driver.executeScript(`
    window.__printModes = [];
    if (window.__printWatch) return;
    window.__printWatch = true;
    new MutationObserver(() => window.__printModes.push(document.documentElement.getAttribute('data-print-mode')))
      .observe(document.documentElement, { attributes: true, attributeFilter: ['data-print-mode'] });`);
}

async function printedModes(page) {
  return page.driver.executeScript('return window.__printModes');
}

// Waits for the printed PDF to be written in full, keeps a copy beside the
// screenshots under `name` and answers its pages.
async function waitPdf(app, page, name) {
  const kept = await keepPrintedPdf(app, page.driver, name, 20000);
  const pdf = fs.readFileSync(kept, 'latin1');
  assert.ok(pdf.startsWith('%PDF'));
  const pages = (pdf.match(/\/Type\s*\/Page[^s]/g) ?? []).length;
  return { pages, bytes: pdf.length };
}

async function waitDownload(app, page, name) {
  const file = path.join(app.downloads, name);
  await page.driver.wait(async () => fs.existsSync(file) && fs.statSync(file).size > 0, 15000, `no download ${name}`);
  return fs.readFileSync(file, 'utf8');
}

describe('the close pages', () => {
  test('English: the month review, close, refusal, reopen; all months and the year; exports and prints', () =>
    withApp('englishCloseMonth', async (app, page) => {
      const month = monthlyClosePage(page);
      await signIn(page, english, 'Dashboard');
      await frame(page).open('Monthly Close');
      await month.waitShown('Monthly close summary');
      await month.chooseMonth(2026, 3);

      // March ends at -$50.00 in the fund and the account: both critical, before any calculation.
      assert.deepEqual(await month.reviewItems(), [
        'Funds with negative balance: General: -$50.00',
        'Accounts with negative balance: Checking: -$50.00',
      ]);
      assert.match(await month.reviewText(), /Fix the critical warnings before closing the month\.\s*$/);
      await month.press('Calculate month');
      await month.waitStatus('open');
      assert.equal(await month.enabled('Close month'), false);
      assert.equal(await month.enabled('Reopen'), false);
      await app.resize(1280, 820);
      await page.shot('close-month-en-1280');

      await fixMarch(app, page, english, 'Dashboard');
      await frame(page).open('Monthly Close');
      await month.press('Calculate month');
      await month.waitStatus('open');
      assert.deepEqual(await month.reviewItems(), []);
      assert.match(await month.reviewText(), /No important warnings were detected for this month\./);
      assert.deepEqual(await month.tableRows('monthly-fund-table'), ['General $0.00 $100.00 $50.00 $50.00']);

      await month.press('Close month');
      const closing = month.dialog('month-close');
      await closing.waitShown();
      assert.equal(await closing.label(), 'Confirm monthly close');
      assert.equal(await closing.focusedName(), 'month-close-text');
      assert.match(await closing.text(), /March 2026\nIncome: \$100\.00 · Expenses: \$50\.00 · Net: \$50\.00\nCurrent status: open/);
      await closing.type('Reviewed with the finance team, "all" fine');
      await closing.submit();
      await closing.waitGone();
      await month.waitStatus('closed');
      assert.equal(await month.enabled('Close month'), false);
      assert.equal(await month.enabled('Reopen'), true);
      assert.match(await month.reportText(), /Notes: Reviewed with the finance team, "all" fine/);

      // The core refuses an expense dated in the closed month.
      const refused = await asTreasurer(app, english, (token) => app.invoke('create_expense', expense(token, '2026-03-28')));
      assert.deepEqual(refused, { error: monthClosedText });

      // Export and print the closed month's board report.
      await month.press('Export CSV');
      const monthCsv = await waitDownload(app, page, 'monthly-board-report-2026-03.csv');
      assert.ok(monthCsv.startsWith('Section,Name,Amount,Notes\nReport,Grace Chapel,,3/2026\n'), monthCsv);
      assert.match(monthCsv, /\nSummary,Close status,,closed\n/);
      assert.match(monthCsv, /\nFund balance,General,50\.00,Beginning: 0\.00 \| Income: 100\.00 \| Expenses \/ outflows: 50\.00 \| Ending: 50\.00\n/);
      assert.ok(monthCsv.endsWith('\nNotes,Close notes,,"Reviewed with the finance team, ""all"" fine"\n'), monthCsv);

      await watchPrintModes(page);
      await month.press('Print / Save PDF');
      const printed = await waitPdf(app, page, 'close-month-report-en');
      assert.equal(printed.pages, 1);
      await page.driver.wait(async () => (await month.printMode()) === null, 15000, 'the print mode stayed on');
      assert.deepEqual(await printedModes(page), ['report', null]);

      await app.resize(1100, 720);
      await page.shot('close-month-en-1100');
      await page.shotBottom('close-month-en-1100-bottom');

      // Reopen: a blank reason is refused on the page, then a reason reopens it.
      await month.press('Reopen');
      const reopening = month.dialog('month-reopen');
      await reopening.type('   ');
      await reopening.submit();
      await reopening.waitError('A reason is required to reopen this month.');
      await reopening.type('A donation had the wrong fund.');
      await reopening.submit();
      await reopening.waitGone();
      await month.waitStatus('reopened');
      assert.equal(await month.enabled('Close month'), true);

      // Every month closed beside the page, then the year on its page.
      await asTreasurer(app, english, async (token) => {
        for (let m = 1; m <= 12; m += 1) {
          const answer = await app.invoke('close_month', { input: { year: 2026, month: m, notes: '' }, sessionToken: token });
          assert.ok(answer.ok, `month ${m}: ${JSON.stringify(answer)}`);
        }
      });
      const year = annualClosePage(page);
      await frame(page).open('Annual Close');
      await year.waitShown('Annual close summary');
      await year.typeYear(2026);
      assert.equal(await year.hasReview(), false);
      await year.press('Calculate year');
      await year.waitStatus('open');
      assert.match(await year.reviewText(), /No major blockers were detected for closing this year\./);
      assert.equal(await year.closedAt(), 'Not closed');
      await year.press('Close year');
      const closingYear = year.dialog('year-close');
      await closingYear.waitShown();
      assert.equal(await closingYear.label(), 'Confirm annual close');
      await closingYear.type('Board approved the annual report.');
      await closingYear.submit();
      await closingYear.waitGone();
      await year.waitStatus('closed');
      assert.notEqual(await year.closedAt(), 'Not closed');
      assert.equal(await year.enabled('Reopen year'), true);
      assert.equal(await year.enabled('Close year'), false);
      assert.deepEqual((await year.tableRows('annual-month-table')).slice(2, 3), ['2026-03 $50.00']);

      await year.press('Export CSV');
      const yearCsv = await waitDownload(app, page, 'annual-board-report-2026.csv');
      assert.ok(yearCsv.startsWith('Section,Name,Amount,Notes\nReport,Grace Chapel,,2026\n'), yearCsv);
      assert.match(yearCsv, /\nSummary,Close status,,closed\n/);
      assert.match(yearCsv, /\nNet by month,2026-03,50\.00,\n/);
      assert.ok(yearCsv.endsWith('\nNotes,Annual close notes,,Board approved the annual report.'), yearCsv);

      await watchPrintModes(page);
      await year.press('Print checklist');
      await waitPdf(app, page, 'close-year-checklist-en');
      await page.driver.wait(async () => (await year.printMode()) === null, 15000, 'the print mode stayed on');
      assert.deepEqual(await printedModes(page), ['annual-checklist', null]);

      await app.resize(1280, 820);
      await page.shot('close-year-en-1280');
      await app.resize(1100, 720);
      await page.shotBottom('close-year-en-1100-bottom');

      await year.press('Reopen year');
      const reopeningYear = year.dialog('year-reopen');
      await reopeningYear.type('A statement was corrected.');
      await reopeningYear.submit();
      await reopeningYear.waitGone();
      await year.waitStatus('reopened');
      assert.equal(await year.enabled('Close year'), true);
    }));

  test('Spanish: the review in Spanish, the close and reopen dialogs, the year, export and print', () =>
    withApp('spanishCloseMonth', async (app, page) => {
      const month = monthlyClosePage(page);
      await signIn(page, spanish, 'Panel principal');
      await frame(page).open('Cierre mensual');
      await month.waitShown('Resumen del cierre mensual');
      await month.chooseMonth(2026, 3);

      // Before any calculation the checklist is not on screen, yet it is what prints.
      await watchPrintModes(page);
      await month.press('Imprimir lista de control');
      assert.equal((await waitPdf(app, page, 'close-month-checklist-es')).pages, 1);
      await page.driver.wait(async () => (await month.printMode()) === null, 15000, 'the print mode stayed on');
      assert.deepEqual(await printedModes(page), ['monthly-checklist', null]);

      assert.deepEqual(await month.reviewItems(), [
        'Fondos con saldo negativo: General: -$50.00',
        'Cuentas con saldo negativo: Checking: -$50.00',
      ]);
      await month.press('Calcular mes');
      await month.waitStatus('abierto');
      assert.equal(await month.enabled('Cerrar mes'), false);
      await app.resize(1100, 720);
      await page.shot('close-month-es-1100');

      await fixMarch(app, page, spanish, 'Panel principal');
      await frame(page).open('Cierre mensual');
      await month.press('Calcular mes');
      await month.waitStatus('abierto');
      await month.press('Cerrar mes');
      const closing = month.dialog('month-close');
      await closing.waitShown();
      assert.equal(await closing.label(), 'Confirmar cierre mensual');
      await page.shotHere('close-month-dialog-es');
      assert.match(await closing.text(), /marzo 2026\nIngresos: \$100\.00 · Gastos: \$50\.00 · Neto: \$50\.00\nEstado actual: abierto/);
      await closing.submit();
      await closing.waitGone();
      await month.waitStatus('cerrado');
      assert.match(await month.reportText(), /Para 03\/2026, los ingresos registrados suman \$100\.00/);

      const refused = await asTreasurer(app, spanish, (token) => app.invoke('create_expense', expense(token, '2026-03-02')));
      assert.deepEqual(refused, { error: monthClosedText });

      await month.press('Exportar CSV');
      const monthCsv = await waitDownload(app, page, 'monthly-board-report-2026-03.csv');
      assert.ok(monthCsv.startsWith('Sección,Nombre,Cantidad,Notas\nReporte,Iglesia Central,,3/2026\n'), monthCsv);
      assert.match(monthCsv, /\nResumen,Estado de cierre,,cerrado\n/);
      assert.ok(monthCsv.endsWith('Saldo final: 50.00\n'), monthCsv);

      await watchPrintModes(page);
      await month.press('Imprimir / Guardar PDF');
      await waitPdf(app, page, 'close-month-report-es');
      await page.driver.wait(async () => (await month.printMode()) === null, 15000, 'the print mode stayed on');
      assert.deepEqual(await printedModes(page), ['report', null]);
      await app.resize(1280, 820);
      await page.shot('close-month-es-1280');

      await month.press('Reabrir');
      const reopening = month.dialog('month-reopen');
      await reopening.submit();
      await reopening.waitError('Escribe una razón para reabrir este mes.');
      await reopening.type('Una donación tenía el fondo equivocado.');
      await reopening.submit();
      await reopening.waitGone();
      await month.waitStatus('reabierto');

      // The year with March reopened: the core's blockers, in Spanish words.
      const year = annualClosePage(page);
      await frame(page).open('Cierre anual');
      await year.waitShown('Resumen del cierre anual');
      await year.typeYear(2026);
      await year.press('Calcular año');
      await year.waitStatus('abierto');
      assert.deepEqual(await year.reviewItems(), [
        'Meses no cerrados: 01, 02, 03, 04, 05, 06, 07, 08, 09, 10, 11, 12',
      ]);
      assert.equal(await year.enabled('Cerrar año'), false);
      await app.resize(1100, 720);
      await page.shot('close-year-es-1100');

      await asTreasurer(app, spanish, async (token) => {
        for (let m = 1; m <= 12; m += 1) {
          await app.invoke('close_month', { input: { year: 2026, month: m, notes: '' }, sessionToken: token });
        }
      });
      await year.press('Calcular año');
      await page.driver.wait(async () => (await year.enabled('Cerrar año')) === true, 15000, 'the year never became closable');
      await year.press('Cerrar año');
      const closingYear = year.dialog('year-close');
      await closingYear.waitShown();
      assert.match(await closingYear.text(), /Estado actual: abierto/);
      await closingYear.submit();
      await closingYear.waitGone();
      await year.waitStatus('cerrado');

      await year.press('Exportar CSV');
      const yearCsv = await waitDownload(app, page, 'annual-board-report-2026.csv');
      assert.ok(yearCsv.startsWith('Section,Name,Amount,Notes\nReport,Iglesia Central,,2026\n'), yearCsv);
      assert.ok(yearCsv.endsWith('\nNotes,Annual close notes,,'), yearCsv);

      await watchPrintModes(page);
      await year.press('Imprimir / Guardar PDF');
      await waitPdf(app, page, 'close-year-report-es');
      await page.driver.wait(async () => (await year.printMode()) === null, 15000, 'the print mode stayed on');
      assert.deepEqual(await printedModes(page), ['report', null]);
      await app.resize(1280, 820);
      await page.shot('close-year-es-1280');

      await year.press('Reabrir año');
      const reopeningYear = year.dialog('year-reopen');
      await reopeningYear.type('Se corrigió un estado de donante.');
      await reopeningYear.submit();
      await reopeningYear.waitGone();
      await year.waitStatus('reabierto');
    }));
});
