// The Funds and Accounts pages in the real window, as a treasurer sets up the
// church's catalogue: two funds and two accounts, the table's destination
// select, archive and reactivate through the confirmation prompt, edits, the
// client's checks and the core's refusals; then the same pages in Spanish.
// One window for the file: the church's language is switched through the
// core and the user signs in again.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { answerPrompt as answerWindowPrompt } from './harness.mjs';
import { english, startPrepared } from './prepared.mjs';
import { signInPage, ui, signInTo } from './models/entry.mjs';
import { frame, layout } from './models/frame.mjs';
import { accountsPage, answerPrompt, fundsPage } from './models/catalog.mjs';
import { shotThenSmall } from './ui.mjs';

let app;
let page;

before(async () => {
  app = await startPrepared('englishChurch');
  page = ui(app.driver);
});
after(() => app?.stop());

// The sign-in screen keeps the language of the profile held before (English here).
const signIn = (username, password, dashboard) => signInTo(page, username, password, dashboard);

test('funds: create, change the destination in place, archive and reactivate, edit, refusals (English)', async () => {
  await signIn('sam', 'password-1', 'Dashboard');
  const shell = frame(page);
  await shell.open('Funds');
  await shell.waitShown('Funds');
  const funds = fundsPage(page);
  assert.match(await funds.emptyHelp(), /^Create only the funds your church actually uses\./);
  await funds.waitRows([['No funds saved yet.']]);
  assert.equal(await funds.formHeading(), 'New fund');
  await page.shot('funds-empty-en');

  // The name is checked by the page before anything is sent.
  await funds.submit();
  await funds.waitError('Fund name is required.');

  await funds.create('Tithes', 'Weekly tithes');
  await funds.waitRows([['Tithes', 'Weekly tithes', 'Custom', 'Local fund', 'Active', 'Edit Archive']]);
  assert.deepEqual(await funds.errors(), [], 'a save clears the error line');
  assert.equal(await funds.value('name'), '', 'the form is reset');
  await funds.create('Missions', '', 'conference');
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Active', 'Edit Archive'],
    ['Tithes', 'Weekly tithes', 'Custom', 'Local fund', 'Active', 'Edit Archive'],
  ]);

  // The core refuses a name taken in another letter case; the form keeps what was typed.
  await funds.create('  tithes ', '');
  await funds.waitError('Another fund already uses this name.');
  assert.equal(await funds.value('name'), '  tithes ');
  await funds.fill('name', '');

  // The destination select saves at once.
  await funds.changeDestination('Tithes', 'custom');
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Active', 'Edit Archive'],
    ['Tithes', 'Weekly tithes', 'Custom', 'Special / custom', 'Active', 'Edit Archive'],
  ]);

  // Archive asks first, in the window's own prompt with Cancel as its default; Cancel sends nothing.
  await funds.rowAction('Missions', 'Archive');
  assert.deepEqual(await answerWindowPrompt(app.driver, false), {
    title: 'Pennaroy',
    message: 'Archive fund "Missions"? History will be preserved.',
    buttons: ['Cancel', 'OK'],
    default: 'Cancel',
  });
  await funds.rowAction('Missions', 'Archive');
  await answerPrompt(page, true);
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Inactive', 'Edit Reactivate'],
    ['Tithes', 'Weekly tithes', 'Custom', 'Special / custom', 'Active', 'Edit Archive'],
  ]);
  // The last active fund cannot be archived: the core's text, and the row keeps its button.
  await funds.rowAction('Tithes', 'Archive');
  await answerPrompt(page, true);
  await funds.waitError('At least one active fund is required.');
  await page.shot('funds-refusal-en');
  await funds.rowAction('Missions', 'Reactivate');
  assert.equal(await answerPrompt(page, true), 'Reactivate fund "Missions"?');
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Active', 'Edit Archive'],
    ['Tithes', 'Weekly tithes', 'Custom', 'Special / custom', 'Active', 'Edit Archive'],
  ]);
  assert.deepEqual(await funds.errors(), []);

  // Edit: the form takes the row, then the table's select changes only the table.
  await funds.rowAction('Tithes', 'Edit');
  assert.equal(await funds.formHeading(), 'Edit fund');
  assert.equal(await funds.value('name'), 'Tithes');
  assert.equal(await funds.value('scope'), 'custom');
  await funds.changeDestination('Tithes', 'local');
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Active', 'Edit Archive'],
    ['Tithes', 'Weekly tithes', 'Custom', 'Local fund', 'Active', 'Edit Archive'],
  ]);
  assert.equal(await funds.value('scope'), 'custom', 'the open form keeps its own destination');
  await funds.fill('name', 'Tithes and Offerings');
  await page.shot('funds-editing-en');
  await funds.submit();
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Active', 'Edit Archive'],
    ['Tithes and Offerings', 'Weekly tithes', 'Custom', 'Special / custom', 'Active', 'Edit Archive'],
  ]);
  assert.equal(await funds.formHeading(), 'New fund');

  // Archiving the fund being edited ends the edit.
  await funds.rowAction('Missions', 'Edit');
  await funds.rowAction('Missions', 'Archive');
  await answerPrompt(page, true);
  await funds.waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Inactive', 'Edit Reactivate'],
    ['Tithes and Offerings', 'Weekly tithes', 'Custom', 'Special / custom', 'Active', 'Edit Archive'],
  ]);
  assert.equal(await funds.formHeading(), 'New fund');
  assert.equal(await funds.value('name'), '');
  await shotThenSmall(app, page, 'funds-en');
});

test('accounts: opening balances, the type, edit without the balance, archive and reactivate (English)', async () => {
  const shell = frame(page);
  await shell.open('Accounts');
  await shell.waitShown('Accounts');
  const accounts = accountsPage(page);
  assert.match(await accounts.emptyHelp(), /^Create the accounts where the church keeps/);
  await accounts.waitRows([['No accounts saved yet.']]);

  for (const bad of ['-50', '1.005', '1.', '.5', '1 000']) {
    await accounts.create('Checking', 'Checking', bad);
    await accounts.waitError('Opening balance must be a valid amount.');
  }
  await accounts.fill('name', ' ');
  await accounts.submit();
  await accounts.waitError('Account name is required.');

  await accounts.create('Main Checking', 'Checking', '$1,500.25', 'First bank');
  await accounts.waitRows([['Main Checking', 'Checking', '$1,500.25', 'Active', 'First bank', 'Edit Archive']]);
  await accounts.create('Cash Box', 'Cash', '');
  await accounts.waitRows([
    ['Cash Box', 'Cash', '$0.00', 'Active', '', 'Edit Archive'],
    ['Main Checking', 'Checking', '$1,500.25', 'Active', 'First bank', 'Edit Archive'],
  ]);
  await accounts.create('cash box', 'Savings', '');
  await accounts.waitError('Another account already uses this name.');
  await accounts.fill('name', '');

  // The opening balance shows as plain text while editing, fixed; saving keeps it.
  await accounts.rowAction('Main Checking', 'Edit');
  assert.equal(await accounts.formHeading(), 'Edit account');
  assert.equal(await accounts.value('openingBalance'), '1500.25');
  assert.equal(await accounts.fieldEnabled('openingBalance'), false);
  await accounts.chooseType('Savings');
  await accounts.fill('description', 'Reserve');
  await page.shot('accounts-editing-en');
  await accounts.submit();
  await accounts.waitRows([
    ['Cash Box', 'Cash', '$0.00', 'Active', '', 'Edit Archive'],
    ['Main Checking', 'Savings', '$1,500.25', 'Active', 'Reserve', 'Edit Archive'],
  ]);

  await accounts.rowAction('Cash Box', 'Archive');
  assert.equal(await answerPrompt(page, true), 'Archive account "Cash Box"? History will be preserved.');
  await accounts.waitRows([
    ['Cash Box', 'Cash', '$0.00', 'Inactive', '', 'Edit Reactivate'],
    ['Main Checking', 'Savings', '$1,500.25', 'Active', 'Reserve', 'Edit Archive'],
  ]);
  await accounts.rowAction('Main Checking', 'Archive');
  await answerPrompt(page, true);
  await accounts.waitError('At least one active account is required.');
  await accounts.rowAction('Cash Box', 'Reactivate');
  assert.equal(await answerPrompt(page, true), 'Reactivate account "Cash Box"?');
  await accounts.waitRows([
    ['Cash Box', 'Cash', '$0.00', 'Active', '', 'Edit Archive'],
    ['Main Checking', 'Savings', '$1,500.25', 'Active', 'Reserve', 'Edit Archive'],
  ]);
  await shotThenSmall(app, page, 'accounts-en', false);
  assert.equal(await layout(page).pageScrolls(), true);
  await app.resize(1280, 820);
});

test('both pages in Spanish: labels, statuses, types, prompts; core texts as received', async () => {
  // The church switches to Spanish; the next sign-in brings the new profile.
  const login = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
  const changed = await app.invoke('update_church_profile', {
    input: { ...Object.fromEntries(Object.keys(login.ok.churchProfile).map((k) => [k, english[k] ?? ''])), defaultLanguage: 'Spanish' },
    sessionToken: login.ok.sessionToken,
  });
  assert.equal(changed.ok.defaultLanguage, 'Spanish');
  await frame(page).signOut();
  await signIn('sam', 'password-1', 'Panel principal');

  const shell = frame(page);
  await shell.open('Fondos');
  await shell.waitShown('Fondos');
  const funds = fundsPage(page);
  await funds.waitRows([
    ['Missions', '', 'Personalizado', 'Se envía a la conferencia', 'Inactivo', 'Editar Reactivar'],
    ['Tithes and Offerings', 'Weekly tithes', 'Personalizado', 'Especial / personalizado', 'Activo', 'Editar Archivar'],
  ]);
  assert.equal(await funds.formHeading(), 'Nuevo fondo');
  await funds.submit();
  await funds.waitError('El nombre del fondo es obligatorio.');
  await funds.rowAction('Tithes and Offerings', 'Archivar');
  // The prompt speaks the page's language.
  assert.deepEqual(await answerWindowPrompt(app.driver, true), {
    title: 'Pennaroy',
    message: '¿Archivar el fondo "Tithes and Offerings"? El historial se conserva.',
    buttons: ['Cancelar', 'Aceptar'],
    default: 'Cancelar',
  });
  await funds.waitError('At least one active fund is required.');
  await funds.rowAction('Missions', 'Reactivar');
  assert.equal(await answerPrompt(page, false), '¿Reactivar el fondo "Missions"?');
  await shotThenSmall(app, page, 'funds-es', false);

  await shell.open('Cuentas');
  await shell.waitShown('Cuentas');
  const accounts = accountsPage(page);
  await accounts.waitRows([
    ['Cash Box', 'Efectivo', '$0.00', 'Activo', '', 'Editar Archivar'],
    ['Main Checking', 'Ahorros', '$1,500.25', 'Activo', 'Reserve', 'Editar Archivar'],
  ]);
  await accounts.create('Ahorros', 'Savings', '12.345');
  await accounts.waitError('El balance inicial debe ser una cantidad válida.');
  await accounts.create('Ahorros', 'Savings', '250');
  await accounts.waitRows([
    ['Ahorros', 'Ahorros', '$250.00', 'Activo', '', 'Editar Archivar'],
    ['Cash Box', 'Efectivo', '$0.00', 'Activo', '', 'Editar Archivar'],
    ['Main Checking', 'Ahorros', '$1,500.25', 'Activo', 'Reserve', 'Editar Archivar'],
  ]);
  await accounts.rowAction('Ahorros', 'Editar');
  assert.equal(await accounts.formHeading(), 'Editar cuenta');
  await page.shot('small-accounts-editing-es');
  await accounts.cancelEdit();
  assert.equal(await accounts.formHeading(), 'Nueva cuenta');
  await accounts.rowAction('Cash Box', 'Archivar');
  assert.equal(await answerPrompt(page, false), '¿Archivar la cuenta "Cash Box"? El historial se conserva.');
  await app.resize(1280, 820);
  await page.shot('accounts-es');
});
