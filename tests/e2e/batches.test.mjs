// The Weekly Batches page in the real window, as a treasurer closes the week:
// batches opened (a blank title takes the week's default), a close against a
// differing count with its note, the closed batch seen from the Donations
// page, a reopen with its reason, a close at once when the count matches;
// then in Spanish, with the core's refusals this page translates, each one
// brought about by a change made meanwhile elsewhere. One window for the
// file, on a prepared church (tests/e2e/prepared.mjs: englishLedger).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { english, startPrepared, year } from './prepared.mjs';
import { signInPage, ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { batchesPage, dialog, donationsPage } from './models/ledger.mjs';
import { shotThenSmall } from './ui.mjs';
import { isoDateIn } from './calendar.mjs';

let app;
let page;

before(async () => {
  app = await startPrepared('englishLedger');
  page = ui(app.driver);
});
after(() => app?.stop());

const us = (month, day) => `${month}/${day}/${year}`;
const es = (month, day) => `${day}/${month}/${year}`;
// The program runs in the machine's zone, so its default date is that zone's.
const today = isoDateIn();
const openRow = (title, start, end, deposit, total, action = 'Close') => [title, start, end, deposit, 'open', total, '—', '—', action];

const signIn = (title) => signInTo(page, 'sam', 'password-1', title);

// A change made meanwhile by the same treasurer elsewhere (a second sign-in), and what it answered.
async function elsewhere(cmd, input) {
  const login = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
  const batch = (title) => login.ok.weeklyBatches.find((b) => b.title === title).id;
  const reply = await app.invoke(cmd, { input: input(batch, login.ok), sessionToken: login.ok.sessionToken });
  assert.ok('ok' in reply, JSON.stringify(reply));
  return reply.ok;
}

test('batches: open, close against a differing count with a note, reopen, close at once (English)', async () => {
  await signIn('Dashboard');
  await frame(page).open('Weekly Batches');
  await frame(page).waitShown('Weekly Batches');
  const batches = batchesPage(page);
  const march8 = openRow('Sunday March 8', us('03', '08'), us('03', '14'), '-', '$100.00');
  await batches.waitRows([march8]);
  assert.equal(await batches.value('weekStartDate'), today);

  await batches.create({ start: '2026-02-30', end: us('03', '21') });
  await batches.waitError('Enter a valid date using MM/DD/YYYY.');
  // A blank title becomes the week's; a week may end before it starts.
  await batches.create({ start: us('03', '15'), end: us('03', '21'), notes: 'Second week' });
  await batches.create({ title: ' Palm Sunday ', start: us('03', '22'), end: us('03', '21'), deposit: us('03', '23') });
  const week15 = openRow(`Week of ${us('03', '15')}`, us('03', '15'), us('03', '21'), '-', '$0.00');
  const palm = openRow('Palm Sunday', us('03', '22'), us('03', '21'), us('03', '23'), '$0.00');
  await batches.waitRows([palm, week15, march8]);
  assert.equal(await batches.value('batchTitle'), '');
  assert.equal(await batches.value('weekStartDate'), today);

  // A correction of the batch's donation, begun before the batch closes.
  await frame(page).open('Donations');
  const donations = donationsPage(page);
  await donations.rowAction('$100.00', 'Edit');
  assert.equal(await donations.chosenText('weeklyBatchId'), 'Sunday March 8');
  await frame(page).open('Weekly Batches');

  // The close dialog starts from the registered total: no difference.
  await batches.rowAction('Sunday March 8', 'Close');
  const closing = dialog(page);
  assert.equal(await closing.label(), 'Confirm weekly close');
  assert.equal(await closing.focusedName(), 'countedTotal');
  assert.equal(await closing.value('countedTotal'), '100.00');
  assert.deepEqual(await closing.texts('.modal-summary'), [
    'Sunday March 8 | Registered total: $100.00 | Counted total: $100.00 | Difference: $0.00',
    'No difference | The counted total matches the registered total.',
  ]);
  assert.equal(await closing.fieldLabel('closingNotes'), 'Closing notes');
  await page.shot('close-batch-en');
  // A differing count asks for a note.
  await closing.fill('countedTotal', '$112.00');
  assert.deepEqual(await closing.texts('.modal-summary'), [
    'Sunday March 8 | Registered total: $100.00 | Counted total: $112.00 | Difference: $12.00',
    'Review required | The counted total does not match the registered total. Add a note before closing this batch.',
  ]);
  assert.equal(await closing.fieldLabel('closingNotes'), 'Closing notes *');
  assert.equal(await closing.placeholder('closingNotes'), 'Explain why the counted total does not match the registered total.');
  await closing.confirm();
  await closing.waitError('A note is required when the counted total does not match the registered total.');
  await page.shot('close-batch-review-en');
  await closing.fill('countedTotal', '-5');
  await closing.confirm();
  await closing.waitError('Enter a valid counted total amount.');
  await closing.fill('countedTotal', 'abc');
  assert.equal((await closing.texts('.modal-summary'))[0], 'Sunday March 8 | Registered total: $100.00 | Counted total: $0.00 | Difference: -$100.00');
  await closing.fill('countedTotal', '112');
  await closing.fill('closingNotes', 'Twelve dollars found in the offering box');
  await closing.confirm();
  await closing.waitGone();
  const march8Closed = ['Sunday March 8', us('03', '08'), us('03', '14'), '-', 'closed', '$100.00', '$112.00', '$12.00', 'Reopen'];
  await batches.waitRows([palm, week15, march8Closed]);
  await shotThenSmall(app, page, 'batches-en');

  // Its donation can no longer be corrected, and the batch is no choice for a new one.
  await frame(page).open('Donations');
  await donations.waitRows([
    [us('03', '08'), 'Ana Ruiz', 'Tithes', 'Checking', '$100.00', 'Cash', 'Reopen batch to correct'],
    [us('03', '01'), 'Ana Ruiz', 'Tithes', 'Checking', '$200.00', 'Cash', 'Edit Void'],
    [us('01', '11'), 'Ana Ruiz', 'Tithes', 'Checking', '$50.00', 'Cash', 'Go to monthly close Month closed. Reopen the month to correct.'],
  ]);
  // The correction begun before shows its batch first, closed and not choosable; the core refuses the save.
  assert.deepEqual(await donations.options('weeklyBatchId'), [
    'No weekly batch', 'Sunday March 8 (closed) (disabled)', 'Palm Sunday', `Week of ${us('03', '15')}`,
  ]);
  assert.equal(await page.text('.form-panel .danger-note'), 'Closed batch: Reopen batch to correct');
  await donations.save();
  await donations.waitError('This weekly batch is closed. Reopen it before making donation changes.');
  await page.shotBottom('donation-closed-batch-en');
  await donations.cancelCorrection();
  assert.deepEqual(await donations.options('weeklyBatchId'), ['No weekly batch', 'Palm Sunday', `Week of ${us('03', '15')}`]);

  // Reopen asks for a reason; counted total and difference are then no longer shown.
  await frame(page).open('Weekly Batches');
  await batches.rowAction('Sunday March 8', 'Reopen');
  const reopening = dialog(page);
  assert.equal(await reopening.label(), 'Confirm weekly reopen');
  assert.equal(await reopening.focusedName(), 'reopenReason');
  assert.deepEqual(await reopening.texts('.modal-summary'), [
    'Sunday March 8 | Registered total: $100.00 | Counted total: $112.00 | Difference: $12.00',
    'Important | Reopening this batch allows related donations to be corrected again. The reason will be recorded in the audit log.',
  ]);
  await reopening.fill('reopenReason', '  ');
  await reopening.confirm();
  await reopening.waitError('A reason is required to reopen a weekly batch.');
  await page.shot('reopen-batch-en');
  await reopening.fill('reopenReason', 'A donation was found in the wrong batch.');
  await reopening.confirm();
  await reopening.waitGone();
  await batches.waitRows([palm, week15, march8]);

  // With the count equal to the registered total, confirming at once closes it without a note.
  await batches.rowAction('Sunday March 8', 'Close');
  await closing.confirm();
  await closing.waitGone();
  await batches.waitRows([
    palm,
    week15,
    ['Sunday March 8', us('03', '08'), us('03', '14'), '-', 'closed', '$100.00', '$100.00', '$0.00', 'Reopen'],
  ]);
});

test('batches in Spanish: labels and dates, the default title, and the core texts this page translates', async () => {
  const login = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
  const profile = Object.fromEntries(Object.keys(login.ok.churchProfile).map((k) => [k, english[k] ?? '']));
  await app.invoke('update_church_profile', { input: { ...profile, defaultLanguage: 'Spanish' }, sessionToken: login.ok.sessionToken });
  await frame(page).signOut();
  await signIn('Panel principal');
  await frame(page).open('Cierre semanal');
  await frame(page).waitShown('Cierre semanal');
  const batches = batchesPage(page);
  const palm = ['Palm Sunday', es('03', '22'), es('03', '21'), es('03', '23'), 'abierto', '$0.00', '—', '—', 'Cerrar'];
  const week15 = [`Week of ${us('03', '15')}`, es('03', '15'), es('03', '21'), '-', 'abierto', '$0.00', '—', '—', 'Cerrar'];
  const march8 = ['Sunday March 8', es('03', '08'), es('03', '14'), '-', 'cerrado', '$100.00', '$100.00', '$0.00', 'Reabrir'];
  await batches.waitRows([palm, week15, march8]);
  await batches.create({ start: es('03', '29'), end: es('04', '04') });
  const week29 = [`Semana del ${es('03', '29')}`, es('03', '29'), es('04', '04'), '-', 'abierto', '$0.00', '—', '—', 'Cerrar'];
  await batches.waitRows([week29, palm, week15, march8]);
  await batches.create({ start: '03/29', end: es('04', '04') });
  await batches.waitError('Escribe una fecha válida con el formato DD/MM/YYYY.');

  // The batch is reopened elsewhere while this reopen dialog is open: the core's refusal, in Spanish.
  await batches.rowAction('Sunday March 8', 'Reabrir');
  const reopening = dialog(page);
  assert.equal(await reopening.label(), 'Confirmar reapertura semanal');
  await reopening.fill('reopenReason', 'Revisión');
  await elsewhere('reopen_weekly_batch', (batch) => ({ id: batch('Sunday March 8'), reason: 'Reopened elsewhere' }));
  await reopening.confirm();
  await reopening.waitError('Solo se pueden reabrir lotes semanales que estén cerrados.');
  await page.shot('reopen-batch-es');
  await reopening.cancel();
  await reopening.waitGone();

  // A donation enters the batch while its close dialog shows no difference: the core wants a note.
  await batches.rowAction('Palm Sunday', 'Cerrar');
  const closing = dialog(page);
  assert.equal(await closing.label(), 'Confirmar cierre semanal');
  assert.deepEqual(await closing.texts('.modal-summary'), [
    'Palm Sunday | Total registrado: $0.00 | Total contado: $0.00 | Diferencia: $0.00',
    'Sin diferencia | El total contado coincide con el total registrado.',
  ]);
  await elsewhere('create_donation', (batch, snapshot) => ({
    date: `${year}-03-22`, donorId: snapshot.donors[0].id, weeklyBatchId: batch('Palm Sunday'),
    fund: 'Tithes', account: 'Checking', amountCents: 2000, reference: '',
  }));
  await closing.confirm();
  await closing.waitError('Cuando el total contado no coincide con el total registrado, escribe una nota explicando la diferencia.');
  await closing.fill('countedTotal', '25');
  assert.equal((await closing.texts('.modal-summary'))[1], 'Revisión requerida | El total contado no coincide con el total registrado. Escribe una nota antes de cerrar este lote.');
  await closing.confirm();
  await closing.waitError('Cuando el total contado no coincide con el total registrado, escribe una nota explicando la diferencia.');
  await shotThenSmall(app, page, 'close-batch-es', false);
  await closing.cancel();
  await closing.waitGone();
  await page.shot('small-batches-es');
  await app.resize(1280, 820);
  await page.shot('batches-es');
});
