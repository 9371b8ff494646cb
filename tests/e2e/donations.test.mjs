// The Donors and Donations pages in the real window, as a treasurer enters
// the week's giving: donors added, donations entered into a batch with the
// fund and account hints checked against balances worked out by hand,
// a correction, a void, the amount and date checks, a refusal from the core,
// the closed month's row; then the same pages in Spanish. One window for the
// file, on a prepared church (tests/e2e/prepared.mjs: englishLedger).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { english, startPrepared, year } from './prepared.mjs';
import { signInPage, ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { answerPrompt, fundsPage } from './models/catalog.mjs';
import { dialog, donationsPage, donorsPage } from './models/ledger.mjs';
import { shotThenSmall } from './ui.mjs';
import { isoDateIn } from './calendar.mjs';

let app;
let page;

before(async () => {
  app = await startPrepared('englishLedger');
  page = ui(app.driver);
});
after(() => app?.stop());

// The program runs in the machine's zone, so its default date is that zone's.
const today = isoDateIn();
const us = (month, day) => `${month}/${day}/${year}`;
const closedJanuary = (date, go, note) => [date, 'Ana Ruiz', 'Tithes', 'Checking', '$50.00', 'Cash', `${go} ${note}`];
const row = (date, donor, fund, account, amount, reference, action = 'Edit Void') => [date, donor, fund, account, amount, reference, action];

const signIn = (username, password, title, screen) => signInTo(page, username, password, title, screen);

test('donors: the directory with the year column, a new donor, the name check (English)', async () => {
  await signIn('sam', 'password-1', 'Dashboard');
  await frame(page).open('Donors');
  await frame(page).waitShown('Donors');
  const donors = donorsPage(page);
  assert.deepEqual(await donors.headers(), ['Name', 'Email', 'Phone', 'Language', `${year} Total`, 'Status']);
  // $50.00 (January) + $200.00 + $100.00.
  await donors.waitRows([['Ana Ruiz', 'ana@example.org', '', 'Spanish', '$350.00', 'Active']]);
  await donors.add({ name: '   ' });
  await donors.waitError('Donor name is required.');
  await donors.add({ name: 'Ben Cole', email: 'ben@example.org', phone: '555-0101' });
  await donors.waitRows([
    ['Ana Ruiz', 'ana@example.org', '', 'Spanish', '$350.00', 'Active'],
    ['Ben Cole', 'ben@example.org', '555-0101', 'English', '$0.00', 'Active'],
  ]);
  assert.equal(await donors.name(), '');
  await shotThenSmall(app, page, 'donors-en');
  await donors.pressFooter('Record donation');
  await frame(page).waitShown('Donations');
});

test('donations: hints against hand-computed balances, entry into a batch, correction, void, checks (English)', async () => {
  const donations = donationsPage(page);
  const go = 'Go to monthly close';
  const note = 'Month closed. Reopen the month to correct.';
  await donations.waitRows([
    row(us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    row(us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    closedJanuary(us('01', '11'), go, note),
  ]);
  assert.equal(await donations.heading(), 'New donation');
  assert.equal(await donations.value('date'), today);
  assert.deepEqual(await donations.options('weeklyBatchId'), ['No weekly batch', 'Sunday March 8']);
  assert.deepEqual(await donations.options('fund'), ['Select fund', 'Missions', 'Tithes']);

  // Through March 10: Tithes 50 + 200 + 100 - 30 = $320.00; Checking 1,000 + 320 = $1,320.00.
  await donations.enter({ date: us('03', '10'), donor: 'Ana Ruiz', batch: 'Sunday March 8', amount: '125.50', fund: 'Tithes' });
  await donations.waitHint('fund', ['muted-note', 'Current fund balance: $320.00 · After this donation: $445.50']);
  assert.equal(await donations.hint('account'), null, 'no account chosen yet');
  await donations.enter({ account: 'Checking', reference: 'Check 1204' });
  await donations.waitHint('account', ['muted-note', 'Current account balance: $1,320.00 · After this donation: $1,445.50']);
  // An earlier date leaves out what comes after it (March 8 and the March 5 expense).
  await donations.fill('date', us('03', '04'));
  await donations.waitHint('fund', ['muted-note', 'Current fund balance: $250.00 · After this donation: $375.50']);
  await donations.fill('date', us('03', '10'));
  await page.shotBottom('donation-form-en');
  await donations.save();
  await donations.waitRows([
    row(us('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$125.50', 'Check 1204'),
    row(us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    row(us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    closedJanuary(us('01', '11'), go, note),
  ]);
  // The donor stays chosen; everything else is back to its default, the date to today.
  assert.equal(await donations.chosenText('donorId'), 'Ana Ruiz');
  assert.equal(await donations.value('date'), today);
  assert.equal(await donations.value('amount'), '');
  assert.equal(await donations.chosenText('fund'), 'Select fund');
  assert.equal(await donations.hint('fund'), null);

  // Amounts that read as nothing, or as less than a cent, are refused before sending.
  await donations.enter({ date: us('03', '12'), donor: 'Ben Cole', batch: 'Sunday March 8', fund: 'Missions', account: 'Cash' });
  for (const amount of ['0.004', 'abc', '-5']) {
    await donations.fill('amount', amount);
    await donations.save();
    await donations.waitError('Enter a valid amount greater than zero.');
  }
  await donations.fill('date', '02/30/2026');
  await donations.save();
  await donations.waitError('Enter a valid date using MM/DD/YYYY.');
  await donations.fill('date', us('03', '12'));
  await donations.fill('amount', '74.50');
  await donations.waitHint('fund', ['muted-note', 'Current fund balance: $0.00 · After this donation: $74.50']);
  await donations.waitHint('account', ['muted-note', 'Current account balance: $0.00 · After this donation: $74.50']);
  await donations.save();
  await donations.waitRows([
    row(us('03', '12'), 'Ben Cole', 'Missions', 'Cash', '$74.50', ''),
    row(us('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$125.50', 'Check 1204'),
    row(us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    row(us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    closedJanuary(us('01', '11'), go, note),
  ]);
  assert.deepEqual(await donations.errors(), []);

  // Through March 12 Tithes holds $445.50.
  await donations.enter({ date: us('03', '12'), donor: 'Ana Ruiz', amount: '$40', fund: 'Tithes', account: 'Checking' });
  await donations.waitHint('fund', ['muted-note', 'Current fund balance: $445.50 · After this donation: $485.50']);
  await donations.save();
  await donations.waitRows([
    row(us('03', '12'), 'Ana Ruiz', 'Tithes', 'Checking', '$40.00', ''),
    row(us('03', '12'), 'Ben Cole', 'Missions', 'Cash', '$74.50', ''),
    row(us('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$125.50', 'Check 1204'),
    row(us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    row(us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    closedJanuary(us('01', '11'), go, note),
  ]);

  // A correction: the form takes the donation, and the hints leave it out.
  await donations.rowAction('$125.50', 'Edit');
  assert.equal(await donations.heading(), 'Edit donation');
  assert.equal(await donations.eyebrow(), 'CORRECTION MODE');
  assert.equal(await donations.value('date'), us('03', '10'));
  assert.equal(await donations.value('amount'), '125.50');
  assert.equal(await donations.chosenText('weeklyBatchId'), 'Sunday March 8');
  await donations.waitHint('fund', ['muted-note', 'Current fund balance: $320.00 · After this donation: $445.50']);
  await donations.fill('amount', '130');
  await donations.waitHint('fund', ['muted-note', 'Current fund balance: $320.00 · After this donation: $450.00']);
  await page.shotBottom('donation-correction-en');
  await donations.save();
  await donations.waitRows([
    row(us('03', '12'), 'Ana Ruiz', 'Tithes', 'Checking', '$40.00', ''),
    row(us('03', '12'), 'Ben Cole', 'Missions', 'Cash', '$74.50', ''),
    row(us('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$130.00', 'Check 1204'),
    row(us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    row(us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    closedJanuary(us('01', '11'), go, note),
  ]);
  assert.equal(await donations.heading(), 'New donation');

  // Void: the dialog shows the donation, wants a reason, and the row leaves the list.
  await donations.rowAction('$40.00', 'Void');
  const voiding = dialog(page);
  assert.equal(await voiding.label(), 'Void donation');
  assert.deepEqual(await voiding.texts('.modal-warning'), [`Ana Ruiz | Date: ${us('03', '12')} | Amount: $40.00 | Fund: Tithes`]);
  assert.equal(await voiding.focusedName(), 'voidReason');
  await voiding.fill('voidReason', '   ');
  await voiding.confirm();
  await voiding.waitError('Enter a reason to void this donation.');
  await page.shot('void-donation-en');
  await voiding.fill('voidReason', '  Entered twice ');
  await voiding.confirm();
  await voiding.waitGone();
  await donations.waitRows([
    row(us('03', '12'), 'Ben Cole', 'Missions', 'Cash', '$74.50', ''),
    row(us('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$130.00', 'Check 1204'),
    row(us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    row(us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    closedJanuary(us('01', '11'), go, note),
  ]);
  const login = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
  const logs = await app.invoke('list_audit_logs', { sessionToken: login.ok.sessionToken });
  // The reason went to the core trimmed.
  assert.equal(logs.ok[0].summary, 'Donation voided: Entered twice');

  // A fund archived while the form still holds it: the core's refusal, shown as it comes.
  await donations.enter({ date: us('03', '13'), donor: 'Ana Ruiz', amount: '10', fund: 'Missions', account: 'Cash' });
  await frame(page).open('Funds');
  await fundsPage(page).rowAction('Missions', 'Archive');
  await answerPrompt(page, true);
  await fundsPage(page).waitRows([
    ['Missions', '', 'Custom', 'Sent to conference', 'Inactive', 'Edit Reactivate'],
    ['Tithes', 'Weekly tithes', 'Custom', 'Local fund', 'Active', 'Edit Archive'],
  ]);
  await frame(page).open('Donations');
  assert.deepEqual(await donations.options('fund'), ['Select fund', 'Tithes']);
  await donations.save();
  await donations.waitError('Donation fund was not found or is inactive.');
  assert.equal(await donations.value('amount'), '10', 'the form keeps what was typed');
  await page.shotBottom('donation-refused-en');
  await app.resize(1100, 720);
  await page.shot('small-donations-en');
  await app.resize(1280, 820);

  // The closed month's row leads to the Monthly Close page.
  await donations.rowAction(us('01', '11'), go);
  await frame(page).waitShown('Monthly Close');
});

test('both pages in Spanish: labels, dates day first, hints, the void dialog; core texts as received', async () => {
  const login = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
  const profile = Object.fromEntries(Object.keys(login.ok.churchProfile).map((k) => [k, english[k] ?? '']));
  await app.invoke('update_church_profile', { input: { ...profile, defaultLanguage: 'Spanish' }, sessionToken: login.ok.sessionToken });
  await frame(page).signOut();
  await signIn('sam', 'password-1', 'Panel principal');

  await frame(page).open('Donantes');
  const donors = donorsPage(page);
  assert.deepEqual(await donors.headers(), ['Nombre', 'Correo electrónico', 'Teléfono', 'Idioma', `Total ${year}`, 'Estado']);
  await donors.waitRows([
    ['Ana Ruiz', 'ana@example.org', '', 'Español', '$480.00', 'Activo'],
    ['Ben Cole', 'ben@example.org', '555-0101', 'Inglés', '$74.50', 'Activo'],
  ]);
  assert.equal(await donors.formHeading(), 'Nuevo donante');
  await page.shot('donors-es');

  await frame(page).open('Donaciones');
  await frame(page).waitShown('Donaciones');
  const donations = donationsPage(page);
  const es = (month, day) => `${day}/${month}/${year}`;
  await donations.waitRows([
    row(es('03', '12'), 'Ben Cole', 'Missions', 'Cash', '$74.50', '', 'Editar Anular'),
    row(es('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$130.00', 'Check 1204', 'Editar Anular'),
    row(es('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash', 'Editar Anular'),
    row(es('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash', 'Editar Anular'),
    closedJanuary(es('01', '11'), 'Ir a cierre mensual', 'Mes cerrado. Reabre el mes para corregir.'),
  ]);
  // The form still holds what was typed before the sign-out cleared it: a new, empty form.
  assert.equal(await donations.heading(), 'Nueva donación');
  assert.deepEqual(await donations.options('weeklyBatchId'), ['Sin lote semanal', 'Sunday March 8']);
  // Through 10 March: Tithes 320 + 130 = $450.00; Checking $1,450.00.
  await donations.enter({ date: es('03', '10'), donor: 'Ana Ruiz', amount: '5', fund: 'Tithes', account: 'Checking' });
  await donations.waitHint('fund', ['muted-note', 'Saldo actual del fondo: $450.00 · Después de esta donación: $455.00']);
  await donations.waitHint('account', ['muted-note', 'Saldo actual de la cuenta: $1,450.00 · Después de esta donación: $1,455.00']);
  await donations.fill('date', `31/02/${year}`);
  await donations.save();
  await donations.waitError('Escribe una fecha válida con el formato DD/MM/YYYY.');
  await donations.fill('amount', '0');
  await donations.fill('date', es('03', '10'));
  await donations.save();
  await donations.waitError('Enter a valid amount greater than zero.');
  await page.shotBottom('donation-form-es');

  await donations.rowAction('$74.50', 'Anular');
  const voiding = dialog(page);
  assert.equal(await voiding.label(), 'Anular donación');
  assert.deepEqual(await voiding.texts('.modal-warning'), [`Ben Cole | Fecha: ${es('03', '12')} | Cantidad: $74.50 | Fondo: Missions`]);
  assert.equal(await voiding.placeholder('voidReason'), 'Explica por qué se anula esta donación');
  await voiding.confirm();
  await voiding.waitError('Escribe una razón para anular esta donación.');
  await shotThenSmall(app, page, 'void-donation-es', false);
  await voiding.cancel();
  await voiding.waitGone();
  await page.shot('small-donations-es');
  await app.resize(1280, 820);
  await page.shot('donations-es');
});

test('a Viewer reaches both pages from the dashboard and sees them read-only', async () => {
  await frame(page).signOut();
  await signInPage(page).waitShown('Iniciar sesión');
  await signInPage(page).signIn('val', 'viewer-pass');
  await frame(page).waitShown('Panel principal');
  assert.equal((await frame(page).sections()).includes('Donaciones'), false, 'no Donations in a Viewer\'s sidebar');

  await page.press('Nueva donación');
  await frame(page).waitShown('Donaciones');
  const donations = donationsPage(page);
  const es = (month, day) => `${day}/${month}/${year}`;
  const readOnly = (date, donor, fund, account, amount, reference) => [date, donor, fund, account, amount, reference, 'Solo lectura'];
  await donations.waitRows([
    readOnly(es('03', '12'), 'Ben Cole', 'Missions', 'Cash', '$74.50', ''),
    readOnly(es('03', '10'), 'Ana Ruiz', 'Tithes', 'Checking', '$130.00', 'Check 1204'),
    readOnly(es('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash'),
    readOnly(es('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash'),
    readOnly(es('01', '11'), 'Ana Ruiz', 'Tithes', 'Checking', '$50.00', 'Cash'),
  ]);
  assert.equal(await donations.heading(), 'Acceso de consulta');
  assert.equal(await page.text('.form-panel .muted-note'), 'Este rol puede revisar las donaciones, pero no puede añadirlas, editarlas ni anularlas.');
  assert.deepEqual(await page.all('.form-panel form'), []);
  await page.shot('viewer-donations-es');

  await frame(page).open('Panel principal');
  await page.press('Nuevo donante');
  await frame(page).waitShown('Donantes');
  assert.equal(await donorsPage(page).formHeading(), 'Acceso de consulta');
  assert.deepEqual(await page.all('.form-panel form'), []);
  await app.resize(1100, 720);
  await page.shot('small-viewer-donors-es');
  await app.resize(1280, 820);
});
