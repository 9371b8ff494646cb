// The Backup page in the real window, as an Admin uses it: a folder backup
// and its restore in English, an encrypted backup, a refused restore with a
// wrong password and the encrypted restore in Spanish. Each restore is
// followed by a sign-in that shows the backup's data (the church's name in
// the topbar, changed after the backup). The native dialogs are answered by
// the automation build's script; the confirmation prompts by its stand-in.
// Screenshots go to build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { removeTree } from './harness.mjs';
import { english, spanish, startPrepared } from './prepared.mjs';
import { signInPage, ui, signInTo } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { answerDialogs, backupPage } from './models/backup.mjs';

async function withApp(kind, body) {
  const app = await startPrepared(kind, { dialogAnswers: [] });
  const backups = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-backups-'));
  try {
    await body(app, ui(app.driver), backups);
  } finally {
    await app.stop();
    removeTree(backups);
  }
}

const signIn = (page, values, dashboard) => signInTo(page, values.username, values.password, dashboard, null);

// A change made after the backup: the church gets another name.
async function renameChurch(app, values, churchName) {
  const login = await app.invoke('login', { input: { username: values.username, password: values.password } });
  const { churchProfile, sessionToken } = login.ok;
  const renamed = await app.invoke('update_church_profile', { input: { ...churchProfile, churchName }, sessionToken });
  assert.equal(renamed.ok?.churchName, churchName, JSON.stringify(renamed));
  await app.invoke('logout', { sessionToken });
}

// A folder restore of `folder`, confirmed, answered with the refusal of a backup that was not
// finished (a core text, English on either page).
async function expectRefusedAsUnfinished(app, backup, folder, restoreButton) {
  answerDialogs(app, [folder]);
  await backup.press(restoreButton);
  await backup.answerPrompt(true);
  await backup.waitError(
    'This backup cannot be restored: it was stopped before it was finished. Choose a finished pennaroy-backup-... folder.',
  );
}

// The church's name as the core holds it now, read through a sign-in of its own.
async function storedChurchName(app, values) {
  const login = await app.invoke('login', { input: { username: values.username, password: values.password } });
  await app.invoke('logout', { sessionToken: login.ok.sessionToken });
  return login.ok.churchProfile.churchName;
}

describe('the Backup page', () => {
  test('English: locations, a folder backup, a change, a cancelled and a finished folder restore', () =>
    withApp('englishChurch', async (app, page, backups) => {
      const backup = backupPage(page);
      await signIn(page, english, 'Dashboard');
      await frame(page).open('Backup');
      await backup.waitShown('Backup / Restore');
      const paths = await backup.paths();
      assert.deepEqual(
        paths.map(([label]) => label),
        ['Data folder', 'Database file', 'Logo folder', 'Audit journal'],
      );
      assert.equal(paths[0][1], app.dataDir);
      await app.resize(1280, 820);
      await page.shot('backup-en-1280');

      answerDialogs(app, [backups]);
      await backup.press('Create folder backup');
      await waitBackupMessage(page, 'Backup created: ');
      const [folder] = fs.readdirSync(backups);
      assert.match(folder, /^pennaroy-backup-\d+$/);
      assert.equal(await backup.message(), `Backup created: ${path.join(backups, folder)}`);

      await renameChurch(app, english, 'Changed Chapel');

      // Cancel at the prompt, then a cancelled dialog: nothing happens, both lines empty.
      await backup.press('Restore From Backup');
      assert.match(await backup.answerPrompt(false), /^Restore will replace the current local database/);
      answerDialogs(app, [null]);
      await backup.press('Restore From Backup');
      await backup.answerPrompt(true);
      await page.waitGone('.backup-page .success-message');
      assert.equal((await page.all('.backup-page .error-message')).length, 0);
      assert.equal(await frame(page).title(), 'Backup');

      // A copy of a backup that was stopped part-way (its marker still in it) is refused, and
      // the session and the books stay as they were.
      const unfinished = path.join(app.dataDir, '..', 'copied-unfinished');
      fs.mkdirSync(unfinished);
      fs.copyFileSync(path.join(backups, folder, 'pennaroy.sqlite3'), path.join(unfinished, 'pennaroy.sqlite3'));
      fs.writeFileSync(path.join(unfinished, 'BACKUP-NOT-FINISHED.txt'), '');
      await app.resize(1100, 720);
      await expectRefusedAsUnfinished(app, backup, unfinished, 'Restore From Backup');
      assert.equal(await storedChurchName(app, english), 'Changed Chapel');
      assert.equal(await frame(page).title(), 'Backup');
      await page.shotHere('backup-en-unfinished-1100');
      await app.resize(1280, 820);
      await page.shotHere('backup-en-unfinished-1280');

      answerDialogs(app, [path.join(backups, folder)]);
      await backup.press('Restore From Backup');
      await backup.answerPrompt(true);
      await signInPage(page).waitShown('Sign in');
      await signIn(page, english, 'Dashboard');
      assert.equal(await topbarChurchName(page), 'Grace Chapel');
      await frame(page).open('Backup');
      await backup.waitMessage('Backup restored. Please log in again.');
      await app.resize(1100, 720);
      await page.shotBottom('backup-en-1100');
    }));

  test('Spanish: a short password, an encrypted backup, a wrong password changes nothing, the encrypted restore', () =>
    withApp('spanishChurch', async (app, page, backups) => {
      const backup = backupPage(page);
      await signIn(page, spanish, 'Panel principal');
      await frame(page).open('Copia de seguridad');
      await backup.waitShown('Copia de seguridad / Restauración');

      await backup.typePassword('corta-11-ch');
      await backup.press('Crear copia de seguridad cifrada');
      await backup.waitError('La contraseña de la copia de seguridad cifrada debe tener al menos 12 caracteres.');

      const password = 'clave de respaldo 2026';
      await backup.typePassword(password);
      answerDialogs(app, [backups]);
      await backup.press('Crear copia de seguridad cifrada');
      const created = await waitBackupMessage(page, 'Copia de seguridad cifrada creada: ');
      const [file] = fs.readdirSync(backups);
      assert.match(file, /^pennaroy-encrypted-backup-\d+\.bwbackup$/);
      assert.equal(created.text, `Copia de seguridad cifrada creada: ${path.join(backups, file)}`);
      assert.equal(await backup.password(), '');
      await app.resize(1280, 820);
      await page.shot('backup-es-1280');

      await renameChurch(app, spanish, 'Iglesia Cambiada');

      await backup.typePassword('contraseña equivocada');
      answerDialogs(app, [path.join(backups, file)]);
      await backup.press('Restaurar copia de seguridad cifrada');
      assert.match(await backup.answerPrompt(true), /^La restauración descifrará .* ¿Deseas continuar\?$/);
      await backup.waitError('Could not decrypt backup. Check the password and file.');
      assert.equal(await backup.password(), 'contraseña equivocada');
      assert.equal(await frame(page).title(), 'Copia de seguridad');
      assert.equal(await storedChurchName(app, spanish), 'Iglesia Cambiada');
      await app.resize(1100, 720);
      await page.shotBottom('backup-es-1100-wrong-password');

      // A backup's working folder, left by a backup that was stopped, is refused by its name.
      const working = path.join(app.dataDir, '..', '.pennaroy-backup-1760000000.partial-0f8c3a52-7d1e-4b6a-9c2d-5e4f3a2b1c0d');
      fs.mkdirSync(working);
      await expectRefusedAsUnfinished(app, backup, working, 'Restaurar desde copia de seguridad');
      assert.equal(await storedChurchName(app, spanish), 'Iglesia Cambiada');
      await page.shotHere('backup-es-1100-unfinished');

      await backup.typePassword(password);
      answerDialogs(app, [path.join(backups, file)]);
      await backup.press('Restaurar copia de seguridad cifrada');
      await backup.answerPrompt(true);
      await signInPage(page).waitShown('Iniciar sesión');
      await signIn(page, spanish, 'Panel principal');
      assert.equal(await topbarChurchName(page), 'Iglesia Central');
      await frame(page).open('Copia de seguridad');
      await backup.waitMessage('Encrypted backup restored. Please log in again.');
      assert.equal(await backup.password(), '');
      await page.shotBottom('backup-es-1100');
    }));
});

// The church's name in the topbar as written (the eyebrow is shown in capitals).
function topbarChurchName(page) {
  return page.driver.executeScript('return document.querySelector(".topbar .eyebrow").textContent');
}

// Waits for the success line to begin with a text, and answers it.
async function waitBackupMessage(page, start) {
  let text = '';
  await page.driver.wait(async () => {
    const lines = await page.all('.backup-page .success-message');
    text = lines.length > 0 ? await lines[0].getText() : '';
    return text.startsWith(start);
  }, 30000, `no success line beginning "${start}"`);
  return { text };
}
