// The entry forms as a treasurer meets them in the real window, in English and
// in Spanish: a double click on Save saves once and shows no error, Edit moves
// focus into the correction form and Cancel back to the row, a finished close
// leaves focus on the page's heading, nothing one user typed or was told is
// shown to the next after a sign-out, and times and default dates follow the
// computer's time zone, not UTC. Screenshots go to build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { english, kinds, ledger, spanish, startPrepared, year } from './prepared.mjs';
import { signInTo, ui, focused } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { dialog, donationsPage, batchesPage } from './models/ledger.mjs';
import { expensesPage, transfersPage, voidDialog } from './models/moneyOut.mjs';
import { monthlyClosePage } from './models/close.mjs';
import { auditLogPage } from './models/admin.mjs';
import { isoDateIn, oneBlank, usClockIn } from './calendar.mjs';

// The ledger church and a second user who may enter money, Tom.
const withTom = (setup) => [
  ...ledger(setup),
  (r) => ({
    cmd: 'create_user',
    args: {
      input: { fullName: 'Tom Tell', username: 'tom', password: 'treasurer-1', role: 'Treasurer' },
      sessionToken: r.setup.ok.sessionToken,
    },
  }),
];
kinds.formsEnglish = withTom(english);
kinds.formsSpanish = withTom(spanish);

const chicago = 'America/Chicago';
// A zone whose calendar date differs from UTC's right now, whatever the hour the
// tests run: the default date then shows whether it is local or UTC.
const farZone = new Date().getUTCHours() < 10 ? 'Pacific/Pago_Pago' : 'Pacific/Kiritimati';

const localDate = (zone) => isoDateIn(zone);
// A date field's text as ISO: some forms show their date in the church's format at once.
function asIso(text, language) {
  const match = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(text);
  if (!match) return text;
  const [, first, second, year] = match;
  return language === 'Spanish' ? `${year}-${second}-${first}` : `${year}-${first}-${second}`;
}

async function withApp(kind, timeZone, body) {
  const app = await startPrepared(kind, { timeZone });
  try {
    await app.resize(1280, 820);
    const page = ui(app.driver);
    try {
      await body(app, page);
    } catch (error) {
      await page.shotHere(`forms-${kind}-failed`);
      throw error;
    }
  } finally {
    await app.stop();
  }
}

async function open(page, label) {
  await frame(page).open(label);
  await frame(page).waitShown(label);
}

async function doubleClick(page, selector) {
  const button = await page.css(selector);
  await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', button);
  await page.driver.actions().doubleClick(button).perform();
}
// The error lines drawn anywhere on the page, by their texts.
const errorLines = (page) =>
  page.driver.executeScript('return [...document.querySelectorAll(".error-message")].map((e) => e.innerText.trim())');
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const countOf = (rows, text) => rows.filter((cells) => cells.includes(text)).length;

describe('English, in Chicago', () => {
  test('double clicks, focus, stamps, default dates, closes and a sign-out', async () => {
    await withApp('formsEnglish', chicago, async (app, page) => {
      await signInTo(page, 'sam', english.password, 'Dashboard');

      // A default date is the local calendar date.
      await open(page, 'Donations');
      const donations = donationsPage(page);
      assert.equal(await donations.value('date'), localDate(chicago));

      // A real double click on Save: one donation, no error line.
      await donations.enter({ date: `${year}-03-10`, donor: 'Ana Ruiz', amount: '12.34', fund: 'Tithes', account: 'Checking' });
      await doubleClick(page, '.form-panel button[type="submit"]');
      await page.driver.wait(async () => countOf(await donations.rows(), '$12.34') === 1, 15000, 'the donation was not saved');
      await pause(700);
      assert.equal(countOf(await donations.rows(), '$12.34'), 1);
      assert.deepEqual(await errorLines(page), []);

      // Edit brings focus into the form; Cancel gives it back to the row's Edit button.
      await donations.rowAction('$200.00', 'Edit');
      await page.driver.wait(async () => (await focused(page)) === '[name=donation-date]', 5000, 'focus stayed off the form');
      assert.equal(
        await page.driver.executeScript('const r = document.activeElement.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight'),
        true,
      );
      await page.shotHere('forms-edit-focus-en-1280');
      await donations.cancelCorrection();
      await page.driver.wait(
        async () =>
          page.driver.executeScript(
            'const e = document.activeElement; return e.tagName === "BUTTON" && e.textContent.trim() === "Edit" && e.closest("tr").innerText.includes("$200.00")',
          ),
        5000,
        'focus did not go back to the row',
      );

      // Expenses: the same double click.
      await open(page, 'Expenses');
      const expenses = expensesPage(page);
      assert.equal(await expenses.value('Date'), localDate(chicago));
      await expenses.fill({ date: `${year}-03-11`, payee: 'Paper Shop', amount: '7.25', fund: 'Tithes', account: 'Checking' });
      await doubleClick(page, '.expense-form-panel button[type="submit"]');
      await expenses.waitRows(2);
      await pause(700);
      assert.equal(countOf(await expenses.rows(), 'Paper Shop'), 1);
      assert.deepEqual(await errorLines(page), []);
      await expenses.edit('Paper Shop');
      await page.driver.wait(async () => (await focused(page)) === '[name=expenseDate]', 5000, 'focus stayed off the expense form');

      // Transfers: the same double click.
      await open(page, 'Internal Transfers');
      const transfers = transfersPage(page);
      assert.equal(asIso(await transfers.date(), 'English'), localDate(chicago));
      await transfers.fill({ date: `${year}-03-12`, fromFund: 'Tithes', toFund: 'Missions', fromAccount: 'Checking', toAccount: 'Cash', amount: '5.50' });
      await doubleClick(page, '.transfer-form-panel button[type="submit"]');
      await transfers.waitRows(1);
      await pause(700);
      assert.equal((await transfers.rows()).length, 1);
      assert.deepEqual(await errorLines(page), []);

      // A stamp is the core's UTC time shown in Chicago's time.
      const login = await app.invoke('login', { input: { username: 'sam', password: english.password } });
      const entries = await app.invoke('list_audit_logs', { sessionToken: login.ok.sessionToken });
      const stamp = entries.ok[0].createdAt;
      const instant = new Date(`${stamp.replace(' ', 'T')}Z`);
      const clock = usClockIn(chicago, instant);
      await open(page, 'Audit Log');
      const audit = auditLogPage(page);
      await audit.refresh();
      await audit.waitRows(1);
      const firstCell = await page.driver.executeScript('return document.querySelector(".audit-log-page tbody tr td").innerText.trim()');
      assert.equal(oneBlank(firstCell), `${clock.date} ${clock.hour}:${clock.minute} ${clock.dayPeriod}`);

      // A weekly close and a month close and reopen leave focus on the heading.
      await open(page, 'Weekly Batches');
      await batchesPage(page).rowAction('Sunday March 8', 'Close');
      await dialog(page).confirm();
      await dialog(page).waitGone();
      await page.driver.wait(async () => (await focused(page)) === 'h1:Weekly Batches', 5000, 'focus not on the heading');
      await open(page, 'Monthly Close');
      const month = monthlyClosePage(page);
      await month.chooseMonth(year, 3);
      await month.press('Calculate month');
      await month.waitStatus('open');
      await month.press('Close month');
      const closing = month.dialog('month-close');
      await closing.waitShown();
      await closing.submit();
      await closing.waitGone();
      await month.waitStatus('closed');
      await page.driver.wait(async () => (await focused(page)) === 'h1:Monthly Close', 5000, 'focus not on the heading');
      await month.press('Reopen');
      const reopening = month.dialog('month-reopen');
      await reopening.type('A gift had the wrong fund.');
      await reopening.submit();
      await reopening.waitGone();
      await month.waitStatus('reopened');
      await page.driver.wait(async () => (await focused(page)) === 'h1:Monthly Close', 5000, 'focus not on the heading');
      await page.shot('forms-close-focus-en-1280');

      // Leftovers: a refused reopen left behind a cancelled dialog, a void reason
      // refused, a half-typed transfer correction.
      await open(page, 'Weekly Batches');
      await batchesPage(page).rowAction('Sunday March 8', 'Reopen');
      await dialog(page).confirm();
      await dialog(page).waitError('A reason is required to reopen a weekly batch.');
      await page.pressKey('\uE00C'); // Escape
      await dialog(page).waitGone();
      assert.deepEqual(await errorLines(page), []);
      await open(page, 'Expenses');
      await expenses.rowButton('Power Co', 'Void');
      await voidDialog(page).submit();
      await voidDialog(page).waitError('Enter a reason to void this expense.');
      await page.click('.modal-card .modal-actions button[type="button"]');
      await voidDialog(page).waitGone();
      assert.deepEqual(await errorLines(page), []);
      await open(page, 'Internal Transfers');
      await transfers.fill({ amount: '99.99', notes: 'half typed by Sam' });
      await transfers.save();
      await frame(page).signOut();

      // Tom signs in: no form, text or dialog of Sam's.
      await signInTo(page, 'tom', 'treasurer-1', 'Dashboard');
      await open(page, 'Internal Transfers');
      assert.equal(await page.value('[name="transferAmount"]'), '');
      assert.equal(await page.value('[name="transferNotes"]'), '');
      assert.deepEqual(await errorLines(page), []);
      for (const section of ['Expenses', 'Weekly Batches', 'Donations', 'Reports']) {
        await open(page, section);
        assert.deepEqual(await errorLines(page), [], section);
        assert.equal(await page.driver.executeScript('return document.querySelector("[aria-modal=true]") === null'), true);
      }
      await open(page, 'Internal Transfers');
      await page.shot('forms-after-sign-out-en-1280');
    });
  });
});

describe('Spanish, in a zone a day apart from UTC', () => {
  test('a decimal comma is refused, a double click saves once, default dates are local, Edit focuses the form', async () => {
    await withApp('formsSpanish', farZone, async (app, page) => {
      // The first sign-in screen of a run is English: no profile is held yet.
      await signInTo(page, 'ana', spanish.password, 'Panel principal');
      await open(page, 'Donaciones');
      const donations = donationsPage(page);
      assert.equal(await donations.value('date'), localDate(farZone));
      assert.notEqual(localDate(farZone), isoDateIn('UTC'));

      // "120,50" would have been $12,050.00: refused with the form's amount error.
      await donations.enter({ date: `10/03/${year}`, donor: 'Ana Ruiz', amount: '120,50', fund: 'Tithes', account: 'Checking' });
      await donations.save();
      await donations.waitError('Enter a valid amount greater than zero.');
      assert.equal(countOf(await donations.rows(), '$12,050.00'), 0);
      await page.shot('forms-decimal-comma-es-1280');

      await donations.fill('amount', '120.50');
      await doubleClick(page, '.form-panel button[type="submit"]');
      await page.driver.wait(async () => countOf(await donations.rows(), '$120.50') === 1, 15000, 'the donation was not saved');
      await pause(700);
      assert.equal(countOf(await donations.rows(), '$120.50'), 1);
      assert.deepEqual(await errorLines(page), []);

      await donations.rowAction('$120.50', 'Editar');
      await page.driver.wait(async () => (await focused(page)) === '[name=donation-date]', 5000, 'focus stayed off the form');
      await app.resize(1100, 720);
      await page.shotHere('forms-edit-focus-es-1100');

      for (const [section, selector] of [
        ['Gastos', '[name="expenseDate"]'],
        ['Movimientos internos', '[name="transferDate"]'],
        ['Cierre semanal', '[name="weekStartDate"]'],
      ]) {
        await open(page, section);
        assert.equal(asIso(await page.value(selector), 'Spanish'), localDate(farZone), section);
      }
    });
  });
});
