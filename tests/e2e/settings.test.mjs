// The Settings page in the real window, as an Admin uses it: the church
// profile and its logo (through the dialog's scripted stand-in), the user
// accounts (a new Treasurer who then signs in and sees only their sections,
// deactivation after the confirmation prompt, reactivation, an edit), the
// password change and the recovery key, all read back in the audit log with
// the journal verified, in English and in Spanish, at 1280 x 820 and 1100 x 720.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { startPrepared } from './prepared.mjs';
import { recoveryKeyDialog, signInPage, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { answerPrompt, auditLogPage, settingsPage, shotsAtBothSizes, signInAs } from './models/admin.mjs';
import { checkSidebar } from './sections.mjs';

const keyPattern = /^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}$/;

// A real PNG picture (a 96 x 48 two-colour banner), written where the dialog's stand-in will "choose" it.
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k += 1) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function bannerPng(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x += 1) row.set(y < height / 2 ? [20, 83, 45] : [212, 175, 55], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

const pngBytes = bannerPng(96, 48);

function writeLogo(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'our-church.png');
  fs.writeFileSync(file, pngBytes);
  return file;
}

const treasurerSections = [
  'Dashboard', 'Donations', 'Weekly Batches', 'Monthly Close', 'Annual Close', 'Transactions', 'Internal Transfers',
  'Expenses', 'Donors', 'Funds', 'Accounts', 'Reports', 'Audit Log', 'Annual Statements', 'Help',
];

describe('the Settings page', () => {
  test('English: profile and logo, a new Treasurer, deactivate and reactivate, password and recovery key', async () => {
    const logoDir = fs.mkdtempSync('/tmp/pennaroy-logo-');
    const logo = writeLogo(logoDir);
    const app = await startPrepared('englishChurch', { dialogAnswers: [null, logo] });
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const settings = settingsPage(page);
      await app.resize(1280, 820);
      await signInPage(page).waitShown('Sign in');
      await signInAs(page, 'sam', 'password-1', 'Dashboard');
      await top.open('Settings');
      await top.waitShown('Settings');
      assert.match(await settings.card(), /^Grace Chapel\n12 Elm Street\nSpringfield, IL 62701\nNo phone\/email saved\nDefault language: English\nDate format: Automatic by language\nLogo path: No logo selected yet$/);

      // The profile: a blank required field is refused, then a new name shows in the topbar.
      await settings.fillProfile({ city: '   ' });
      await settings.saveProfile();
      await settings.waitProfileError('Church name, address, city, state, and zip code are required.');
      await settings.fillProfile({ churchName: 'Grace Chapel of Springfield', city: 'Springfield', phone: '217-555-0100' });
      // The card follows the form as it is typed.
      assert.match(await settings.card(), /217-555-0100/);
      // A cancelled dialog changes nothing; the next one copies the picture into the program.
      await settings.chooseLogo();
      await settings.chooseLogo();
      await page.driver.wait(async () => (await settings.logoPath()) !== '', 15000, 'the logo path was never filled');
      await settings.waitProfileSuccess('Logo copied into the app. Click “Save church profile” to keep it.');
      const stored = await settings.logoPath();
      assert.equal(path.dirname(stored), path.join(app.dataDir, 'logos'));
      assert.deepEqual(fs.readFileSync(stored), pngBytes);
      const image = await settings.cardLogo();
      await page.driver.wait(async () => (await image.getAttribute('naturalWidth')) === '96', 10000, 'the logo never showed');
      await settings.saveProfile();
      await settings.waitProfileSuccess('Church profile saved. Reports will use the updated information.');
      assert.equal((await top.churchName()).toUpperCase(), 'GRACE CHAPEL OF SPRINGFIELD');
      const saved = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
      assert.equal(saved.ok.churchProfile.logoPath, stored);
      assert.equal(saved.ok.churchProfile.phone, '217-555-0100');
      await shotsAtBothSizes(app, page, 'settings-en');

      // Users: the list on request, a new Treasurer, a Viewer deactivated after the prompt and back.
      await settings.refreshUsers();
      await settings.waitUserStatus('val', 'Active');
      assert.deepEqual(
        (await settings.userRows()).map((cells) => cells.slice(0, 4)),
        [['Sam Reed', 'sam', 'Admin', 'Active'], ['Val Viewer', 'val', 'Viewer', 'Active']],
      );
      await settings.pressRow('sam', 'Deactivate');
      await settings.waitUserError('You cannot deactivate your own user while signed in.');
      await settings.createUser({ fullName: 'Teo Treasurer', username: 'teo', password: 'short', role: 'Treasurer' });
      await settings.waitUserError('Password must be at least 8 characters.');
      await settings.createUser({ fullName: 'Teo Treasurer', username: 'teo', password: 'treasurer-1', role: 'Treasurer' });
      await settings.waitUserSuccess('User created successfully.');
      await settings.waitUserStatus('teo', 'Active');

      await settings.pressRow('val', 'Deactivate');
      assert.equal(await answerPrompt(page, false), 'Deactivate user val? They will no longer be able to sign in.');
      await settings.pressRow('val', 'Deactivate');
      await answerPrompt(page, true);
      await settings.waitUserSuccess('User val was deactivated.');
      await settings.waitUserStatus('val', 'Inactive');
      assert.equal(await (await settings.rowButton('val', 'Edit')).isEnabled(), false);
      await page.shotHere('settings-en-users-1280x820');
      await settings.pressRow('val', 'Reactivate');
      await settings.waitUserSuccess('User val was reactivated.');
      await settings.waitUserStatus('val', 'Active');
      await settings.pressRow('teo', 'Edit');
      await settings.editUser({ fullName: 'Teo Tesorero' });
      await settings.waitUserSuccess('User updated successfully.');
      assert.equal(await settings.editorOpen(), false);
      await settings.pressRow('sam', 'Edit');
      await settings.editUser({ role: 'Viewer' });
      await settings.waitUserError('You cannot remove your own Admin role while signed in.');

      // Security: a mismatch, a wrong current password, then the change.
      await settings.scrollTo('.security-panel');
      await settings.changePassword('password-1', 'new-password-1', 'new-password-2');
      await settings.waitPasswordError('New password and confirmation do not match.');
      await settings.changePassword('wrong-pass', 'new-password-1');
      await settings.waitPasswordError('Current password is incorrect.');
      await settings.changePassword('password-1', 'new-password-1');
      await page.driver.wait(async () => (await page.all('.password-form .success-message')).length === 1, 15000);
      assert.equal(await page.value('[name="currentPassword"]'), '');

      // The recovery key: Cancel sends nothing; OK shows the new key once.
      await settings.rotateKey();
      assert.equal(await answerPrompt(page, false), 'This will invalidate the previous recovery key. Generate a new key?');
      await settings.rotateKey();
      await answerPrompt(page, true);
      const dialog = recoveryKeyDialog(page);
      await dialog.waitShown();
      assert.equal(await dialog.title(), 'New recovery key');
      const newKey = await dialog.key();
      assert.match(newKey, keyPattern);
      assert.notEqual(newKey, app.facts.recoveryKey);
      await page.shotHere('settings-en-recovery-key-1280x820');
      await dialog.saved();
      await dialog.waitGone();
      assert.equal(await settings.passwordSuccess(), 'New recovery key created. Save it now.');

      // The Treasurer signs in and sees only their sections.
      await top.signOut();
      await signInPage(page).waitShown('Sign in');
      await signInAs(page, 'teo', 'treasurer-1', 'Dashboard');
      checkSidebar(assert, await top.sections(), 'English', treasurerSections);
      assert.equal(await top.role(), 'Treasurer');
      await top.signOut();

      // The old password no longer works; the new one does. Then the new key resets it.
      const signIn = signInPage(page);
      await signIn.signIn('sam', 'password-1');
      await signIn.waitError('Invalid username or password.');
      await signInAs(page, 'sam', 'new-password-1', 'Dashboard');
      await top.signOut();
      await signIn.recover({ username: 'sam', recoveryKey: app.facts.recoveryKey, newPassword: 'reset-pass-1' });
      await signIn.waitRecoveryError('Recovery key is incorrect.');
      await signIn.recover({ username: 'sam', recoveryKey: newKey, newPassword: 'reset-pass-1' });
      await dialog.waitShown();
      await dialog.saved();
      await signInAs(page, 'sam', 'reset-pass-1', 'Dashboard');

      // Every change above is in the audit log, and the hidden journal still verifies.
      await top.open('Audit Log');
      const audit = auditLogPage(page);
      await audit.refresh();
      await audit.waitRows(8);
      const summaries = (await audit.rows()).map((cells) => cells[3]);
      for (const summary of [
        'Password reset with recovery key for user sam',
        'Password recovery key rotated',
        'Password changed for user sam',
        'User updated: teo',
        'User reactivated: val (Viewer)',
        'User deactivated: val (Viewer)',
        'User created: teo (Treasurer)',
        'Church profile updated',
      ]) {
        assert.ok(summaries.includes(summary), `${summary} in ${JSON.stringify(summaries)}`);
      }
      assert.equal(summaries.filter((summary) => summary === 'User deactivated: val (Viewer)').length, 1);
      await audit.verify();
      await audit.waitResult('Hidden journal is intact');
    } finally {
      await app.stop();
      fs.rmSync(logoDir, { recursive: true, force: true });
    }
  });

  test('Spanish: the page in Spanish, English-only user messages, and a save that turns the window English', async () => {
    const app = await startPrepared('spanishChurch');
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const settings = settingsPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'ana', 'secreto-123', 'Panel principal');
      await top.open('Configuración');
      await top.waitShown('Configuración');
      assert.match(await settings.card(), /Idioma predeterminado: Español\nFormato de fecha: Automático según idioma\nRuta del logo: No se ha seleccionado ningún logo/);
      await settings.fillProfile({ zipCode: '' });
      await settings.saveProfile();
      await settings.waitProfileError('El nombre de la iglesia, dirección, ciudad, estado y código postal son obligatorios.');
      await settings.fillProfile({ zipCode: '00716', email: 'tesoreria@iglesia.example' });
      await settings.saveProfile();
      await settings.waitProfileSuccess('Perfil de la iglesia guardado. Los reportes usarán la información actualizada.');

      await settings.refreshUsers();
      await settings.waitUserStatus('val', 'Activo');
      await settings.createUser({ fullName: 'Teo', username: '  ', password: 'treasurer-1', role: 'Treasurer' });
      await settings.waitUserError('Full name and username are required.');
      await settings.createUser({ fullName: 'Teo Tesorero', username: 'teo', password: 'treasurer-1', role: 'Treasurer' });
      await settings.waitUserSuccess('User created successfully.');
      await settings.waitUserStatus('teo', 'Activo');
      assert.deepEqual(
        (await settings.userRows()).map((cells) => cells.slice(2, 4)),
        [['Administrador', 'Activo'], ['Tesorero', 'Activo'], ['Lector', 'Activo']],
      );
      await settings.pressRow('teo', 'Desactivar');
      await answerPrompt(page, true);
      await settings.waitUserStatus('teo', 'Inactivo');

      await settings.scrollTo('.security-panel');
      await settings.changePassword('secreto-123', 'corta');
      await settings.waitPasswordError('La nueva contraseña debe tener al menos 8 caracteres.');
      await settings.rotateKey();
      assert.equal(
        await answerPrompt(page, true),
        'Esto invalidará la clave de recuperación anterior. ¿Deseas generar una nueva clave?',
      );
      const dialog = recoveryKeyDialog(page);
      await dialog.waitShown();
      assert.equal(await dialog.title(), 'Nueva clave de recuperación');
      await dialog.saved();
      await settings.waitPasswordSuccess('Nueva clave de recuperación creada. Guárdala ahora.');
      await shotsAtBothSizes(app, page, 'settings-es');

      // A save that changes the language turns the window English: its own line says so in
      // English, and the lines written in Spanish before it are gone.
      await page.driver.executeScript('window.scrollTo(0, 0)');
      await settings.fillProfile({ defaultLanguage: 'English' });
      await settings.saveProfile();
      await top.waitShown('Settings');
      await settings.waitProfileSuccess('Church profile saved. Reports will use the updated information.');
      assert.equal(await page.driver.executeScript('return document.body.innerText.includes("Nueva clave de recuperación creada")'), false);
      assert.equal(await page.text('.profile-form button[type="submit"]'), 'Save church profile');
    } catch (e) {
      await ui(app.driver).shotHere('settings-es-failure');
      throw e;
    } finally {
      await app.stop();
    }
  });
});
