// The Expenses, Internal Transfers and Transactions pages in the real window,
// as a treasurer uses them, in English and in Spanish: the balance hints
// follow the form, an overdrawing expense is refused with the core's text, an
// expense is corrected and another voided, money goes from one fund to another
// and back, and the ledger lists every movement of the session in order.
// One window per language; screenshots at 1280 x 820 and 1100 x 720 go to
// build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { church, english, kinds, spanish, startPrepared } from './prepared.mjs';
import { signInPage, ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { expensesPage, transactionsPage, transfersPage, voidDialog } from './models/moneyOut.mjs';

// A church whose "Building Fund" received $500.00 on 2026-03-05 and "Youth Fund"
// $100.00 on 2026-03-06, both into "Main Checking" (opened at $0.00).
const withMoney = (setup) => {
  const token = (r) => r.setup.ok.sessionToken;
  const as = (r, input) => ({ input, sessionToken: token(r) });
  return [
    ...church(setup),
    ...['Building Fund', 'Youth Fund'].map((name) => (r) => ({
      cmd: 'create_fund',
      args: as(r, { name, description: '', fundScope: 'local' }),
    })),
    (r) => ({
      cmd: 'create_account',
      args: as(r, { name: 'Main Checking', accountType: 'Checking', openingBalanceCents: 0, description: '' }),
    }),
    (r) => ({
      name: 'donor',
      cmd: 'create_donor',
      args: as(r, { name: 'Ruth Hale', email: '', phone: '', preferredLanguage: 'English' }),
    }),
    ...[
      ['2026-03-05', 'Building Fund', 50000],
      ['2026-03-06', 'Youth Fund', 10000],
    ].map(([date, fund, amountCents]) => (r) => ({
      cmd: 'create_donation',
      args: as(r, {
        date, donorId: r.donor.ok[0].id, weeklyBatchId: null, fund, account: 'Main Checking', amountCents, reference: '',
      }),
    })),
  ];
};
kinds.moneyOutEnglish = withMoney(english);
kinds.moneyOutSpanish = withMoney(spanish);

async function withApp(kind, body) {
  const app = await startPrepared(kind);
  try {
    await app.resize(1280, 820);
    const page = ui(app.driver);
    try {
      await body(app, page);
    } catch (error) {
      await page.shotHere(`${kind}-failed`);
      throw error;
    }
  } finally {
    await app.stop();
  }
}

const signIn = (page, username, password, firstSection) => signInTo(page, username, password, firstSection);

async function open(page, label) {
  await frame(page).open(label);
  await frame(page).waitShown(label);
}

// Each page at both sizes, from its top and, where it is taller than the window, its bottom.
async function shootAll(app, page, sections, language) {
  for (const [width, height] of [[1280, 820], [1100, 720]]) {
    await app.resize(width, height);
    for (const [label, name] of sections) {
      await open(page, label);
      await page.shot(`${name}-${language}-${width}`);
      await page.shotBottom(`${name}-${language}-${width}-bottom`);
      const overflow = await page.driver.executeScript('return document.scrollingElement.scrollWidth > innerWidth');
      assert.equal(overflow, false, `${label} scrolls sideways at ${width} x ${height}`);
    }
  }
  await app.resize(1280, 820);
}

describe('money out', () => {
  test('in English: hints, a refused overdraft, a correction, a void, transfers there and back, the ledger', () =>
    withApp('moneyOutEnglish', async (app, page) => {
      await signIn(page, 'sam', 'password-1', 'Dashboard');
      await open(page, 'Expenses');
      const expenses = expensesPage(page);

      // The hints show what the fund and the account hold as of the typed date.
      await expenses.fill({ date: '03/10/2026', payee: 'Hardware Store', amount: '600', fund: 'Building Fund' });
      await expenses.waitFundHint('Available in fund: $500.00');
      await expenses.fill({ account: 'Main Checking' });
      await expenses.waitAccountHint('Available in account: $600.00');
      await expenses.fill({ date: '03/04/2026' });
      await expenses.waitFundHint('Available in fund: $0.00');
      await expenses.waitAccountHint('Available in account: $0.00');
      await expenses.fill({ date: '03/10/2026' });
      await expenses.waitFundHint('Available in fund: $500.00');

      // More than the fund holds: the core refuses, and says so in its own words.
      await expenses.save();
      await expenses.waitError('Insufficient expense fund balance for Building Fund. Available: $500.00. Requested: $600.00.');
      await page.shotHere('expenses-en-overdraft');
      assert.equal(await expenses.value('Amount'), '600');

      // Exactly what it holds is accepted; the form starts afresh.
      await expenses.fill({ amount: '500' });
      await expenses.save();
      await expenses.waitRows(1);
      await expenses.waitNoError();
      assert.equal(await expenses.value('Payee'), '');
      assert.equal(await expenses.fundHint(), null);

      // A correction leaves the expense it corrects out of the hints.
      await expenses.edit('Hardware Store');
      await page.waitText('.expense-form-panel h2', 'Edit expense');
      assert.equal(await expenses.value('Date'), '03/10/2026');
      assert.equal(await expenses.value('Amount'), '500.00');
      await expenses.waitFundHint('Available in fund: $500.00');
      await expenses.fill({ amount: '450', category: 'Repairs' });
      await page.shot('expenses-en-correcting');
      await page.press('Save correction');
      await page.waitText('.expense-form-panel h2', 'New expense');
      assert.deepEqual((await expenses.rows())[0].slice(0, 7), [
        '03/10/2026', 'Hardware Store', 'Building Fund', 'Main Checking', '$450.00', 'Repairs', '',
      ]);

      // A second expense, voided with a reason.
      await expenses.fill({ date: '03/12/2026', payee: 'Office Depot', amount: '20', fund: 'Youth Fund', account: 'Main Checking' });
      // The account chosen again after the form's reset reaches the page (the hint shows it).
      await expenses.waitAccountHint('Available in account: $150.00');
      await expenses.save();
      await expenses.waitRows(2);
      await expenses.rowButton('Office Depot', 'Void');
      const dialog = voidDialog(page);
      await dialog.waitShown('Void expense');
      assert.equal(await dialog.focusedName(), 'expenseVoidReason');
      assert.match(await dialog.text(), /Office Depot\s*Date: 03\/12\/2026\s*Amount: \$20\.00\s*Fund: Youth Fund\s*Category: —/);
      await dialog.submit();
      await dialog.waitError('Enter a reason to void this expense.');
      await page.shotHere('expense-void-en');
      await dialog.reason('Entered twice');
      await dialog.submit();
      await dialog.waitGone();
      await expenses.waitRows(1);

      // From one fund to another within one account, and back.
      await open(page, 'Internal Transfers');
      const transfers = transfersPage(page);
      await transfers.fill({ date: '2026-03-11' });
      assert.equal(await transfers.date(), '03/11/2026');
      await transfers.fill({ fromFund: 'Building Fund', toFund: 'Building Fund', fromAccount: 'Main Checking', toAccount: 'Main Checking', amount: '30' });
      await transfers.waitFundHint('Available in source fund: $50.00');
      await transfers.waitAccountHint('Available in source account: $150.00');
      await transfers.save();
      await transfers.waitError('Source and destination cannot be the same.');
      await transfers.fill({ toFund: 'Youth Fund', amount: '60' });
      await transfers.save();
      await transfers.waitError('Insufficient source fund balance for Building Fund. Available: $50.00. Requested: $60.00.');
      await transfers.fill({ amount: '30', reference: 'T-1' });
      await transfers.save();
      await transfers.waitRows(1);
      assert.equal((await transfers.errors()).length, 0);
      await transfers.fill({ date: '03/12/2026', fromFund: 'Youth Fund', toFund: 'Building Fund', fromAccount: 'Main Checking', toAccount: 'Main Checking' });
      await transfers.waitFundHint('Available in source fund: $130.00');
      await transfers.fill({ amount: '30' });
      await transfers.save();
      await transfers.waitRows(2);
      assert.deepEqual(await transfers.rows(), [
        ['03/12/2026', 'Youth Fund', 'Building Fund', 'Main Checking', 'Main Checking', '$30.00', '—', '—', 'Edit'],
        ['03/11/2026', 'Building Fund', 'Youth Fund', 'Main Checking', 'Main Checking', '$30.00', 'T-1', '—', 'Edit'],
      ]);

      // Every movement of the session, newest first; the voided expense is gone.
      await open(page, 'Transactions');
      const ledger = transactionsPage(page);
      assert.deepEqual(await ledger.cards(), [
        ['Total income', '$600.00'],
        ['Total outflows', '$450.00'],
        ['Net cash activity', '$150.00'],
        ['Operating expenses', '$450.00'],
        ['Conference remittances', '$0.00'],
        ['Internal transfers', '$60.00'],
      ]);
      assert.deepEqual(await ledger.rows(), [
        ['03/12/2026', 'Transfer in', 'Youth Fund → Building Fund', 'Building Fund', 'Main Checking', '—', '$30.00', '—', '$30.00'],
        ['03/12/2026', 'Transfer out', 'Youth Fund → Building Fund', 'Youth Fund', 'Main Checking', '—', '—', '$30.00', '-$30.00'],
        ['03/11/2026', 'Transfer in', 'Building Fund → Youth Fund', 'Youth Fund', 'Main Checking', 'T-1', '$30.00', '—', '$30.00'],
        ['03/11/2026', 'Transfer out', 'Building Fund → Youth Fund', 'Building Fund', 'Main Checking', 'T-1', '—', '$30.00', '-$30.00'],
        ['03/10/2026', 'Expense', 'Hardware Store', 'Building Fund', 'Main Checking', '—', '—', '$450.00', '-$450.00'],
        ['03/06/2026', 'Donation', 'Ruth Hale', 'Youth Fund', 'Main Checking', '—', '$100.00', '—', '$100.00'],
        ['03/05/2026', 'Donation', 'Ruth Hale', 'Building Fund', 'Main Checking', '—', '$500.00', '—', '$500.00'],
      ]);

      await shootAll(app, page, [['Expenses', 'expenses'], ['Internal Transfers', 'transfers'], ['Transactions', 'transactions']], 'en');
    }));

  test('in Spanish: the same work, core texts as received, transfer refusals translated', () =>
    withApp('moneyOutSpanish', async (app, page) => {
      await signIn(page, 'ana', 'secreto-123', 'Panel principal');
      await open(page, 'Gastos');
      const expenses = expensesPage(page);
      await expenses.fill({ date: '10/03/2026', payee: 'Ferretería', amount: '0.004', fund: 'Building Fund', account: 'Main Checking' });
      await expenses.waitFundHint('Disponible en fondo: $500.00');
      await expenses.waitAccountHint('Disponible en cuenta: $600.00');
      await expenses.save();
      await expenses.waitError('Enter a valid amount greater than zero.');
      await expenses.fill({ amount: '500.01' });
      await expenses.save();
      await expenses.waitError('Insufficient expense fund balance for Building Fund. Available: $500.00. Requested: $500.01.');
      await page.shotHere('expenses-es-overdraft');
      await expenses.fill({ amount: '120' });
      await expenses.save();
      await expenses.waitRows(1);

      await expenses.rowButton('Ferretería', 'Editar');
      await page.waitText('.expense-form-panel h2', 'Editar gasto');
      await expenses.waitFundHint('Disponible en fondo: $500.00');
      await expenses.fill({ amount: '100' });
      await page.press('Guardar corrección');
      await page.waitText('.expense-form-panel h2', 'Nuevo gasto');

      await expenses.fill({ date: '12/03/2026', payee: 'Papelería', amount: '15', fund: 'Youth Fund', account: 'Main Checking', category: 'Oficina' });
      await expenses.save();
      await expenses.waitRows(2);
      await expenses.rowButton('Papelería', 'Anular');
      const dialog = voidDialog(page);
      await dialog.waitShown('Anular gasto');
      assert.match(await dialog.text(), /Papelería\s*Fecha: 12\/03\/2026\s*Cantidad: \$15\.00\s*Fondo: Youth Fund\s*Categoría: Oficina/);
      await dialog.submit();
      await dialog.waitError('Escribe una razón para anular este gasto.');
      await page.shotHere('expense-void-es');
      await dialog.reason('Duplicado');
      await dialog.submit();
      await dialog.waitGone();
      await expenses.waitRows(1);

      await open(page, 'Movimientos internos');
      const transfers = transfersPage(page);
      await transfers.fill({ date: '11/03/2026', fromFund: 'Building Fund', toFund: 'Youth Fund', fromAccount: 'Main Checking', toAccount: 'Main Checking', amount: '401' });
      await transfers.waitFundHint('Disponible en fondo de origen: $400.00');
      await transfers.save();
      await transfers.waitError('Saldo insuficiente en el fondo de origen Building Fund. Disponible: $400.00. Solicitado: $401.00.');
      await page.shotHere('transfers-es-refused');
      await transfers.fill({ amount: '40' });
      await transfers.save();
      await transfers.waitRows(1);
      await transfers.fill({ date: '12/03/2026', fromFund: 'Youth Fund', toFund: 'Building Fund', fromAccount: 'Main Checking', toAccount: 'Main Checking', amount: '40' });
      await transfers.save();
      await transfers.waitRows(2);

      await open(page, 'Transacciones');
      const ledger = transactionsPage(page);
      assert.deepEqual(await ledger.cards(), [
        ['Total de entradas', '$600.00'],
        ['Total de salidas', '$100.00'],
        ['Actividad neta de efectivo', '$500.00'],
        ['Gastos operacionales', '$100.00'],
        ['Remesas a la conferencia', '$0.00'],
        ['Movimientos internos', '$80.00'],
      ]);
      assert.deepEqual((await ledger.rows()).map((r) => [r[0], r[1], r[2], r[8]]), [
        ['12/03/2026', 'Transferencia entrada', 'Youth Fund → Building Fund', '$40.00'],
        ['12/03/2026', 'Transferencia salida', 'Youth Fund → Building Fund', '-$40.00'],
        ['11/03/2026', 'Transferencia entrada', 'Building Fund → Youth Fund', '$40.00'],
        ['11/03/2026', 'Transferencia salida', 'Building Fund → Youth Fund', '-$40.00'],
        ['10/03/2026', 'Gasto', 'Ferretería', '-$100.00'],
        ['06/03/2026', 'Donación', 'Ruth Hale', '$100.00'],
        ['05/03/2026', 'Donación', 'Ruth Hale', '$500.00'],
      ]);

      await shootAll(app, page, [['Gastos', 'expenses'], ['Movimientos internos', 'transfers'], ['Transacciones', 'transactions']], 'es');
    }));
});
