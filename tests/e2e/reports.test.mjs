// The Reports page in the real window: the conference report of a month,
// a remittance batch recorded in the form and voided in its dialog with the
// report's Remitted and Pending following, the conference CSV through the save
// dialog, printing in the report mode, and the board report in both report
// languages with its CSV; in an English and a Spanish church, at 1280 x 820
// and 1100 x 720. Screenshots go to build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { english, kinds, spanish, startPrepared } from './prepared.mjs';
import { signInPage, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { answerDialogs } from './models/backup.mjs';
import { reportsPage } from './models/reports.mjs';
import { printsSeen, recordPrints, waitFile } from './models/statements.mjs';
import { ledgerFor } from '../../frontend/pages/annual-statements/tests/statements.scenarios.mjs';

// Missions (a conference fund) received 50.00 in November 2026; Tithes 19.99 in 2025, 123.45 in March and 20.00 in July 2026.
kinds.reportsEnglish = ledgerFor(english);
kinds.reportsSpanish = ledgerFor(spanish);

async function withApp(kind, values, dashboard, body) {
  const app = await startPrepared(kind, { dialogAnswers: [] });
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

// Brings the remittance form into view, as a person scrolls to it.
function showForm(page) {
  return page.driver.executeScript('document.querySelector(".remittance-form-panel").scrollIntoView()');
}

describe('the Reports page', () => {
  test('English: a batch recorded and voided moves Remitted and Pending; CSV, print, the board report', () =>
    withApp('reportsEnglish', english, 'Dashboard', async (app, page) => {
      const reports = reportsPage(page);
      await frame(page).open('Reports');
      await reports.waitShown('Reports');
      assert.equal(await reports.enabled('Export CSV'), false);
      await reports.chooseMonth(11);
      assert.match(await reports.letterhead(), /Conference Report\n11\/2026\n?$/);
      await reports.press('Calculate report');
      await reports.waitCard('Total received for conference', '$50.00');
      assert.deepEqual(await reports.cards(), [
        ['Total received for conference', '$50.00'],
        ['Total remitted', '$0.00'],
        ['Pending remittance', '$50.00'],
      ]);
      assert.deepEqual(await reports.printedRows(0), [['Missions', '$50.00']]);

      await reports.fillRemittance({ date: '11/25/2026', account: 'Checking', recipient: 'Conference Treasurer', reference: 'CHK 2001' });
      await reports.fillLine(0, 'Missions', '30');
      assert.equal(await reports.lineAmount(0), '$30.00');
      assert.equal(await reports.checkTotal(), 'Check total: $30.00');
      await showForm(page);
      await page.shotHere('reports-en-form-1280');
      await reports.press('Save remittance');
      await reports.waitCard('Pending remittance', '$20.00');
      assert.deepEqual(await reports.historyRows(), [
        ['11/25/2026', 'Missions', 'Checking', 'Conference Treasurer', 'CHK 2001', '$30.00', 'Void'],
      ]);
      assert.deepEqual(await reports.printedRows(1), [
        ['11/25/2026', 'Missions', 'Checking', 'Conference Treasurer', 'CHK 2001', '$30.00'],
      ]);
      assert.equal(await page.value('[name=remittanceRecipient]'), '');

      const csv = path.join(app.tmp, 'conference-november.csv');
      answerDialogs(app, [csv]);
      await reports.press('Export CSV');
      assert.equal(
        await waitFile(csv),
        'Section,Name,Amount,Notes\nReport,Grace Chapel,,11/2026\n' +
          'Summary,Total to conference,50.00,Posted donations in conference-designated funds\n' +
          'Funds,,,\nConference fund,Missions,50.00,\n',
      );

      await recordPrints(page);
      await page.driver.executeScript(`
        const print = window.print;
        window.print = () => {
          window.__active = [...document.querySelectorAll('.printable-report.active-print-report')].length;
          print();
        };`);
      await reports.press('Print / Save PDF');
      await page.driver.wait(async () => (await printsSeen(page)).mode === null && (await printsSeen(page)).prints.length === 1, 10000);
      assert.deepEqual((await printsSeen(page)).prints, ['report']);
      assert.equal(await page.driver.executeScript('return window.__active'), 1);
      assert.equal((await page.all('.printable-report.active-print-report')).length, 0);

      await reports.press('Void');
      await page.fill('[name=remittanceVoidReason]', 'Entered with the wrong amount');
      await page.shot('reports-en-void-1280');
      await reports.press('Void remittance');
      await page.waitGone('.modal-backdrop');
      await reports.waitCard('Pending remittance', '$50.00');
      assert.deepEqual(await reports.historyRows(), [['No remittances recorded for this month.']]);

      await reports.openTab('Board report');
      await reports.chooseMonth(3);
      await reports.press('Calculate board report');
      await page.waitText('.report-summary-text', 'For 03/2026, recorded income totals $123.45, recorded expenses total $0.00, and net activity is $123.45.');
      assert.deepEqual(await reports.cards(), [
        ['Total income', '$123.45'],
        ['Total expenses', '$0.00'],
        ['Net activity', '$123.45'],
        ['Close status', 'open'],
      ]);
      assert.deepEqual(await reports.printedRows(0), [
        ['Missions', '$0.00', '$0.00', '$0.00', '$0.00'],
        ['Tithes', '$19.99', '$123.45', '$0.00', '$143.44'],
      ]);
      await reports.chooseReportLanguage('Spanish');
      await page.waitText('.report-summary-text', 'Para 03/2026, los ingresos registrados suman $123.45, los gastos registrados suman $0.00 y la actividad neta es $123.45.');
      const board = path.join(app.tmp, 'board-march.csv');
      answerDialogs(app, [board]);
      await reports.press('Export CSV');
      const boardCsv = await waitFile(board);
      assert.equal(boardCsv.split('\n').slice(0, 3).join('\n'), 'Sección,Nombre,Cantidad,Notas\nReporte,Grace Chapel,,3/2026\nResumen,Total de ingresos,123.45,Donaciones registradas');
      await page.shotBottom('reports-en-board-1280');
      await reports.press('Print / Save PDF');
      await page.driver.wait(async () => (await printsSeen(page)).mode === null && (await printsSeen(page)).prints.length === 2, 10000);
      assert.deepEqual((await printsSeen(page)).prints, ['report', 'report']);
      assert.equal(await page.driver.executeScript('return window.__active'), 1);

      // Another month drops the figures of the old one.
      await reports.chooseMonth(4);
      await page.waitText('.board-report-panel .printable-report .muted-note', 'Review income, expenses, and fund balances.');
      await reports.openTab('Conference report');
      assert.deepEqual(await reports.cards(), []);
      await app.resize(1100, 720);
      await page.shot('reports-en-1100');
    }));

  test('Spanish: the form checks in Spanish, the core refusal translated, the board report in English', () =>
    withApp('reportsSpanish', spanish, 'Panel principal', async (app, page) => {
      const reports = reportsPage(page);
      await frame(page).open('Reportes');
      await reports.waitShown('Reportes');
      await reports.chooseMonth(11);
      await reports.press('Calcular reporte');
      await reports.waitCard('Total recibido para conferencia', '$50.00');

      await reports.fillRemittance({ date: '25/11/2026', account: 'Checking', recipient: '   ' });
      await reports.fillLine(0, 'Missions', '60');
      await reports.press('Guardar remesa');
      await reports.waitFormError('Escribe el destinatario de la remesa.');
      await page.fill('[name=remittanceRecipient]', 'Tesorería de la Conferencia');
      await reports.press('Guardar remesa');
      await reports.waitFormError('Saldo insuficiente en el fondo Missions. Disponible: $50.00. Solicitado: $60.00.');
      assert.deepEqual(await reports.historyRows(), [['No hay remesas registradas para este mes.']]);
      await showForm(page);
      await page.shotHere('reports-es-1280');
      await app.resize(1100, 720);
      await showForm(page);
      await page.shotHere('reports-es-1100');

      await reports.openTab('Reporte para la Junta');
      await reports.chooseReportLanguage('English');
      await reports.press('Calcular reporte de junta');
      await reports.waitCard('Total income', '$50.00');
      assert.deepEqual((await reports.cards())[3], ['Close status', 'open']);
      await page.shot('reports-es-board-1100');
    }));
});
