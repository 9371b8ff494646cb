// The board's account balances are the accounts' balances: one month worked
// out by hand, read where a board reads it (the Reports page's board tab and
// the Monthly Close page on screen, the board CSV, the printed board report)
// and beside the balance the transfer form offers on the same days. English
// from the Reports page at 1280 x 820, Spanish from the Monthly Close page at
// 1100 x 720.
//
// The church: funds General (local) and Missions (conference); accounts
// Operating Checking (opening balance $4,250.00) and Savings ($1,000.00).
//   Sep 14  gift      General   -> Operating Checking    300.00
//   Sep 20  expense   General   <- Operating Checking     75.50
//   Oct  4  gift      General   -> Operating Checking  1,200.00
//   Oct 11  gift      Missions  -> Operating Checking    250.00
//   Oct 12  gift      General   -> Operating Checking    777.00  voided
//   Oct 15  expense   General   <- Operating Checking    310.25
//   Oct 18  transfer  General, Operating Checking -> Savings    500.00
//   Oct 25  remittance Missions <- Operating Checking    200.00
//   Nov  2  gift      General   -> Operating Checking     99.00  (after October)
// October, by hand:
//   Operating Checking: beginning 4,250.00 + 300.00 - 75.50 = 4,474.50; income 1,200.00 + 250.00 = 1,450.00;
//     outflows 310.25 + 500.00 + 200.00 = 1,010.25; ending 4,474.50 + 1,450.00 - 1,010.25 = 4,914.25.
//   Savings: beginning 1,000.00; income 500.00; outflows 0.00; ending 1,500.00.
//   General: beginning 300.00 - 75.50 = 224.50; income 1,200.00 + 500.00; outflows 310.25 + 500.00; ending 1,114.25.
//   Missions: beginning 0.00; income 250.00; outflows 200.00; ending 50.00.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { english, kinds, spanish, startPrepared } from './prepared.mjs';
import { signInTo, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { answerDialogs } from './models/backup.mjs';
import { monthlyClosePage } from './models/close.mjs';
import { transfersPage } from './models/moneyOut.mjs';
import { keepPrintedPdf, pageImages, pageLines } from './models/printed.mjs';
import { reportsPage } from './models/reports.mjs';
import { waitFile } from './models/statements.mjs';
import { screenshotDir } from './ui.mjs';

const token = (r) => r.setup.ok.sessionToken;
const asAdmin = (cmd, input, name) => (r) => ({ ...(name ? { name } : {}), cmd, args: { input, sessionToken: token(r) } });

const gift = (date, fund, amountCents) => (r) =>
  asAdmin('create_donation', {
    date, donorId: r.donor.ok[0].id, weeklyBatchId: null, fund, account: 'Operating Checking', amountCents, reference: '',
  }, 'gifts')(r);
const expense = (date, amountCents) =>
  asAdmin('create_expense', {
    date, payee: 'City Water', fund: 'General', account: 'Operating Checking', amountCents, category: 'Utilities',
    reference: '', notes: '',
  });

const october = (setup) => [
  { cmd: 'accept_legal_terms', args: { input: { termsVersion: '2026-05-22.1', language: 'Spanish', accepted: true } } },
  { name: 'setup', cmd: 'create_initial_setup', args: { input: setup } },
  asAdmin('create_fund', { name: 'General', description: '', fundScope: 'local' }),
  asAdmin('create_fund', { name: 'Missions', description: '', fundScope: 'conference' }),
  asAdmin('create_account', { name: 'Operating Checking', accountType: 'Checking', description: '', openingBalanceCents: 425000 }),
  asAdmin('create_account', { name: 'Savings', accountType: 'Savings', description: '', openingBalanceCents: 100000 }),
  asAdmin('create_donor', { name: 'Ruth Hale', email: '', phone: '', preferredLanguage: 'English' }, 'donor'),
  gift('2026-09-14', 'General', 30000),
  expense('2026-09-20', 7550),
  gift('2026-10-04', 'General', 120000),
  gift('2026-10-11', 'Missions', 25000),
  gift('2026-10-12', 'General', 77700),
  (r) => asAdmin('void_donation', { id: r.gifts.ok[1].find((d) => d.amountCents === 77700).id, reason: 'Entered twice' })(r),
  expense('2026-10-15', 31025),
  asAdmin('create_internal_transfer', {
    date: '2026-10-18', fromFund: 'General', toFund: 'General', fromAccount: 'Operating Checking', toAccount: 'Savings',
    amountCents: 50000, reference: '', notes: '',
  }),
  asAdmin('create_conference_remittance_batch', {
    date: '2026-10-25', account: 'Operating Checking', recipient: 'Conference Treasurer', reference: '', notes: '',
    lines: [{ fund: 'Missions', amountCents: 20000, notes: '' }],
  }),
  gift('2026-11-02', 'General', 9900),
];
kinds.octoberEnglish = october(english);
kinds.octoberSpanish = october(spanish);

// The account table as every view shows it: name, beginning, income, outflows, ending.
const accountRows = [
  ['Operating Checking', '$4,474.50', '$1,450.00', '$1,010.25', '$4,914.25'],
  ['Savings', '$1,000.00', '$500.00', '$0.00', '$1,500.00'],
];
const fundRows = [
  ['General', '$224.50', '$1,700.00', '$810.25', '$1,114.25'],
  ['Missions', '$0.00', '$250.00', '$200.00', '$50.00'],
];

// The board CSV's account lines, in the file's words.
const csvAccountLines = (section, [beginning, income, outflows, ending]) => [
  `${section},Operating Checking,4914.25,${beginning}: 4474.50 | ${income}: 1450.00 | ${outflows}: 1010.25 | ${ending}: 4914.25`,
  `${section},Savings,1500.00,${beginning}: 1000.00 | ${income}: 500.00 | ${outflows}: 0.00 | ${ending}: 1500.00`,
];

// Waits for the printed PDF, keeps it (and its pages as images) beside the
// screenshots, and answers the rows of its tables: lines that start with an
// account's or a fund's name, cut into their cells.
async function printedTableRows(app, page, name) {
  const kept = await keepPrintedPdf(app, page.driver, name);
  pageImages(kept, screenshotDir, name);
  return pageLines(kept)
    .flat()
    .filter((line) => /^(Operating Checking|Savings|General|Missions)\s{2,}/.test(line))
    .map((line) => line.split(/\s{2,}/));
}

async function withApp(kind, body) {
  const app = await startPrepared(kind, { printToPdf: true, dialogAnswers: [] });
  try {
    await body(app, ui(app.driver));
  } finally {
    await app.stop();
  }
}

describe('the board report of a month, by account', () => {
  test('English, Reports page: the balances on screen, in the CSV and in print are the balances the transfer form offers', () =>
    withApp('octoberEnglish', async (app, page) => {
      await app.resize(1280, 820);
      await signInTo(page, english.username, english.password, 'Dashboard', null);

      // What the transfer form offers from Operating Checking on the day before October and on its last day.
      await frame(page).open('Internal Transfers');
      const transfers = transfersPage(page);
      await transfers.fill({ date: '2026-09-30', fromFund: 'General', fromAccount: 'Operating Checking' });
      await transfers.waitAccountHint('Available in source account: $4,474.50');
      await transfers.fill({ date: '10/31/2026' });
      await transfers.waitAccountHint('Available in source account: $4,914.25');

      const reports = reportsPage(page);
      await frame(page).open('Reports');
      await reports.openTab('Board report');
      await reports.setYear(2026);
      await reports.chooseMonth(10);
      await reports.press('Calculate board report');
      await reports.waitCard('Total income', '$1,450.00');
      assert.deepEqual(await reports.cards(), [
        ['Total income', '$1,450.00'],
        ['Total expenses', '$310.25'],
        ['Net activity', '$1,139.75'],
        ['Close status', 'open'],
      ]);
      assert.deepEqual(await reports.printedRows(0), fundRows);
      assert.deepEqual(await reports.printedRows(1), accountRows);
      await page.shotBottom('board-balances-en-1280');

      const csvFile = path.join(app.tmp, 'board-october.csv');
      answerDialogs(app, [csvFile]);
      await reports.press('Export CSV');
      const csv = (await waitFile(csvFile)).split('\n');
      const accountHeading = csv.indexOf('Balance by account,,,Beginning balance + income - outflows = ending balance');
      assert.ok(accountHeading > 0, csv.join('\n'));
      assert.deepEqual(
        csv.slice(accountHeading + 1, accountHeading + 3),
        csvAccountLines('Balance by account', ['Beginning', 'Income', 'Expenses / outflows', 'Ending']),
      );

      await reports.press('Print / Save PDF');
      assert.deepEqual(await printedTableRows(app, page, 'board-balances-en-report'), [...fundRows, ...accountRows]);
    }));

  test('Spanish, Monthly Close page: the deposit view, the CSV and the printed report start from the opening balance', () =>
    withApp('octoberSpanish', async (app, page) => {
      await app.resize(1100, 720);
      await signInTo(page, spanish.username, spanish.password, 'Panel principal', null);
      const month = monthlyClosePage(page);
      await frame(page).open('Cierre mensual');
      await month.waitShown('Resumen del cierre mensual');
      await month.chooseMonth(2026, 10);
      // The review's account check and the deposit view agree: nothing is below zero.
      assert.deepEqual(await month.reviewItems(), ['Pendiente por remitir a la Conferencia: $50.00']);
      await month.press('Calcular mes');
      await month.waitStatus('abierto');
      assert.deepEqual(await month.tableRows('monthly-account-table'), accountRows.map((row) => row.join(' ')));
      assert.deepEqual(await month.tableRows('monthly-fund-table'), fundRows.map((row) => row.join(' ')));
      await page.shotBottom('board-balances-es-1100');

      await month.press('Exportar CSV');
      const file = path.join(app.downloads, 'monthly-board-report-2026-10.csv');
      await page.driver.wait(async () => fs.existsSync(file) && fs.statSync(file).size > 0, 15000, 'no CSV download');
      const csv = fs.readFileSync(file, 'utf8').split('\n');
      const accountHeading = csv.indexOf('Balance por cuenta,,,Saldo inicial + ingresos - salidas = saldo final');
      assert.ok(accountHeading > 0, csv.join('\n'));
      assert.deepEqual(
        csv.slice(accountHeading + 1, accountHeading + 3),
        csvAccountLines('Balance por cuenta', ['Saldo inicial', 'Ingresos', 'Gastos / salidas', 'Saldo final']),
      );

      await month.press('Imprimir / Guardar PDF');
      assert.deepEqual(await printedTableRows(app, page, 'board-balances-es-report'), [...fundRows, ...accountRows]);
    }));
});
