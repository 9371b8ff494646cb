// The entry screens in the real window: legal terms, first-run setup, the
// recovery-key dialog, sign-in, the signed-in frame, sign-out and password
// recovery, in Spanish and in English. Screenshots of every screen are saved
// under build/e2e-screenshots/.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, removeTree, onDisplay } from './harness.mjs';
import { ui, Key } from './ui.mjs';

const keyPattern = /^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}$/;

const spanishSections = [
  'Panel principal',
  'Donaciones',
  'Cierre semanal',
  'Cierre mensual',
  'Cierre anual',
  'Transacciones',
  'Movimientos internos',
  'Gastos',
  'Donantes',
  'Fondos',
  'Cuentas',
  'Reportes',
  'Auditoría',
  'Estados anuales',
  'Copia de seguridad',
  'Ayuda',
  'Configuración',
];

const englishSections = [
  'Dashboard',
  'Donations',
  'Weekly Batches',
  'Monthly Close',
  'Annual Close',
  'Transactions',
  'Internal Transfers',
  'Expenses',
  'Donors',
  'Funds',
  'Accounts',
  'Reports',
  'Audit Log',
  'Annual Statements',
  'Backup',
  'Help',
  'Settings',
];

async function sidebarLabels(page) {
  const items = await page.all('.sidebar .nav-item');
  return Promise.all(items.map((item) => item.getText()));
}

async function fillSetup(page, values) {
  for (const [name, value] of Object.entries(values)) await page.fill(`[name="${name}"]`, value);
}

async function acceptTerms(page) {
  await page.click('[name="legalAccepted"]');
  await page.click('.legal-acceptance-card .row-actions .primary');
}

async function signIn(page, username, password, label) {
  await page.fill('#login-username', username);
  await page.fill('#login-password', password);
  await page.press(label);
}

async function recover(page, { username, recoveryKey, newPassword, confirmPassword = newPassword }) {
  const open = await page.driver.executeScript('return document.querySelector(".password-recovery-panel").open');
  if (!open) await page.click('.password-recovery-panel summary');
  await page.fill('#recovery-username', username);
  await page.fill('#recovery-key', recoveryKey);
  await page.fill('#recovery-new-password', newPassword);
  await page.fill('#recovery-confirm-password', confirmPassword);
  await page.click('#recovery-form button[type="submit"]');
}

describe('first launch in Spanish', () => {
  let app;
  let page;
  let recoveryKey;
  before(async () => {
    app = await startApp();
    page = ui(app.driver);
  });
  after(async () => {
    await app?.stop();
  });

  test('shows the legal terms in Spanish, with accept held back until the box is ticked', async () => {
    await page.waitText('h1', 'Antes de usar Pennaroy');
    assert.equal(await page.value('[name="legalLanguage"]'), 'Spanish');
    assert.equal(await page.text('.muted-note'), 'Versión de condiciones: 2026-05-22.1');
    assert.equal(await (await page.button('Aceptar y continuar')).isEnabled(), false);
    assert.equal(await (await page.button('No aceptar y cerrar')).isEnabled(), true);
    await page.shot('legal-es');
    await page.shotBottom('legal-es-bottom');

    await page.choose('[name="legalLanguage"]', 'English');
    await page.waitText('h1', 'Before using Pennaroy');
    assert.match(await page.text('.legal-copy'), /If you do not agree with these terms, do not use the application with real data\./);
    await page.shot('legal-en');
    await page.choose('[name="legalLanguage"]', 'Spanish');
    await page.waitText('h1', 'Antes de usar Pennaroy');
    assert.deepEqual(await app.invoke('has_accepted_legal_terms'), { ok: false });
  });

  test('accepting leads to the setup form, which follows its language field', async () => {
    await acceptTerms(page);
    await page.waitText('h1', 'Set up Pennaroy');
    assert.deepEqual(await app.invoke('has_accepted_legal_terms'), { ok: true });
    await page.shot('setup-en');
    await page.choose('[name="defaultLanguage"]', 'Spanish');
    await page.waitText('h1', 'Configurar Pennaroy');
    assert.equal(await page.text('legend'), 'Información de la iglesia');
  });

  test('refuses a short password and a mismatched confirmation in English, storing nothing', async () => {
    await fillSetup(page, {
      churchName: 'Iglesia Central',
      address: '1 Calle Uno',
      city: 'Ponce',
      state: 'PR',
      zipCode: '00716',
      phone: '787-555-0100',
      email: 'tesoreria@iglesia.example',
      fullName: 'Ana Ruiz',
      username: '  ana  ',
      password: 'corta77',
      confirmPassword: 'corta77',
    });
    await page.press('Crear y continuar');
    await page.waitText('.error-message', 'Password must be at least 8 characters.');
    await page.shotBottom('setup-es-short-password');

    await page.fill('[name="password"]', 'secreto-123');
    await page.fill('[name="confirmPassword"]', 'secreto-124');
    await page.press('Crear y continuar');
    await page.waitText('.error-message', 'Passwords do not match.');
    await page.shot('setup-es');
    await page.shotBottom('setup-es-passwords-differ');
    assert.deepEqual(await app.invoke('is_configured'), { ok: false });
  });

  test('blocks an e-mail that is not an address with the web view\'s own check', async () => {
    await page.fill('[name="confirmPassword"]', 'secreto-123');
    await page.fill('[name="email"]', 'not-an-address');
    await page.press('Crear y continuar');
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await app.invoke('is_configured'), { ok: false });
    assert.equal(await page.heading(), 'Configurar Pennaroy');
    await page.fill('[name="email"]', 'tesoreria@iglesia.example');
  });

  test('sets up the church and shows the recovery key once, over the sign-in screen', async () => {
    await page.press('Crear y continuar');
    await page.css('.modal-backdrop[role="dialog"]');
    const dialog = await page.css('.modal-backdrop');
    assert.equal(await dialog.getAttribute('aria-modal'), 'true');
    assert.equal(await dialog.getAttribute('aria-label'), 'Clave de recuperación');
    recoveryKey = await page.text('.recovery-key-display');
    assert.match(recoveryKey, keyPattern);
    assert.equal(
      await page.text('.modal-header .muted-note'),
      'Guarda esta clave ahora. Se muestra una sola vez y permite restablecer la contraseña si se olvida.',
    );
    assert.equal(
      await page.text('.modal-card .error-message'),
      'No podemos mostrar esta clave otra vez. Guárdala en un lugar seguro fuera de esta computadora.',
    );
    await page.shot('recovery-key-dialog-es');

    await page.press('Copiar clave');
    await page.waitText('.modal-actions button', 'Copiada');
    // The key is on the display's clipboard, as another program reads it.
    const copied = onDisplay(app.display, 'xclip', ['-o', '-selection', 'clipboard']);
    assert.equal(copied, recoveryKey);

    // Escape does not close it; only the "saved" button does.
    await page.pressKey(Key.ESCAPE);
    assert.equal((await page.all('.modal-backdrop')).length, 1);
    await page.press('Ya la guardé');
    await page.waitGone('.modal-backdrop');

    await page.waitText('h1', 'Iniciar sesión');
    assert.equal(await page.text('.auth-intro .eyebrow'), 'IGLESIA CENTRAL');
    assert.equal(await page.value('#login-username'), 'ana');
    assert.equal(await page.value('#login-password'), '');
    await page.shot('login-es');
  });

  test('signs in after a refused wrong password, into the Admin frame', async () => {
    await signIn(page, 'ana', 'secreto-999', 'Iniciar sesión');
    await page.waitText('#login-form .error-message', 'Invalid username or password.');
    assert.equal(await page.value('#login-username'), 'ana');
    assert.equal(await page.value('#login-password'), 'secreto-999');
    await page.shot('login-es-wrong-password');

    await signIn(page, 'ana', 'secreto-123', 'Iniciar sesión');
    await page.css('.app-shell');
    assert.deepEqual(await sidebarLabels(page), spanishSections);
    assert.equal(await page.text('.nav-item.active'), 'Panel principal');
    assert.equal(await page.text('.topbar h1'), 'Panel principal');
    assert.equal(await page.text('.topbar .eyebrow'), 'IGLESIA CENTRAL');
    assert.equal(await page.text('.user-pill'), 'Administrador');
    assert.equal(await page.text('.brand span:not(.brand-mark)'), 'Libro local con SQLite');
    const year = new Date().getFullYear();
    const options = await app.driver.executeScript(
      'return [...document.querySelectorAll("[name=topbarYear] option")].map((o) => o.value)',
    );
    assert.deepEqual(options, [String(year + 1), String(year), String(year - 1)]);
    assert.equal(await page.text('.page-panel .eyebrow'), 'PRÓXIMAMENTE');
    await page.shot('frame-es');

    await page.press('Configuración');
    await page.waitText('.topbar h1', 'Configuración');
    assert.equal(await page.text('.nav-item.active'), 'Configuración');
    await page.shot('frame-es-settings');
  });

  test('signing out keeps the church name and language on the sign-in screen', async () => {
    await page.press('Cerrar sesión');
    await page.waitText('h1', 'Iniciar sesión');
    assert.equal(await page.text('.auth-intro .eyebrow'), 'IGLESIA CENTRAL');
    assert.equal(await page.value('#login-username'), '');
    assert.equal(await page.value('#login-password'), '');
    await page.shot('signed-out-es');
  });

  test('recovers the password with the key from setup, and shows the next key', async () => {
    // Typed in lower case without dashes: the core compares letters and digits only.
    const typed = recoveryKey.replaceAll('-', '').toLowerCase();
    await recover(page, { username: 'ana', recoveryKey: typed, newPassword: 'nueva', confirmPassword: 'nueva' });
    await page.waitText('#recovery-form .error-message', 'La nueva contraseña debe tener al menos 8 caracteres.');
    await recover(page, { username: ' ana ', recoveryKey: typed, newPassword: 'nueva-clave-1', confirmPassword: 'nueva-clave-2' });
    await page.waitText('#recovery-form .error-message', 'La nueva contraseña y la confirmación no coinciden.');
    await page.shotBottom('recovery-form-es');

    await recover(page, { username: ' ana ', recoveryKey: typed, newPassword: 'nueva-clave-1' });
    await page.css('.modal-backdrop');
    assert.equal(await (await page.css('.modal-backdrop')).getAttribute('aria-label'), 'Nueva clave de recuperación');
    assert.equal(await page.text('.modal-header .muted-note'), 'La clave anterior ya no sirve. Guarda esta nueva clave ahora.');
    const nextKey = await page.text('.recovery-key-display');
    assert.match(nextKey, keyPattern);
    assert.notEqual(nextKey, recoveryKey);
    await page.shot('recovery-new-key-es');
    await page.press('Ya la guardé');
    await page.waitGone('.modal-backdrop');
    assert.equal(
      await page.text('#recovery-form .success-message'),
      'Contraseña restablecida. Guarda la nueva clave de recuperación.',
    );
    assert.equal(await page.value('#login-username'), 'ana');
    assert.equal(await page.value('#recovery-key'), '');
    await page.shotBottom('recovery-done-es');

    // The used key is spent; the old password no longer opens, the new one does.
    await recover(page, { username: 'ana', recoveryKey: typed, newPassword: 'otra-clave-1' });
    await page.waitText('#recovery-form .error-message', 'Recovery key is incorrect.');
    await signIn(page, 'ana', 'secreto-123', 'Iniciar sesión');
    await page.waitText('#login-form .error-message', 'Invalid username or password.');
    await signIn(page, 'ana', 'nueva-clave-1', 'Iniciar sesión');
    await page.waitText('.topbar h1', 'Panel principal');
  });
});

describe('first launch in English', () => {
  let app;
  let page;
  let recoveryKey;
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-e2e-entry-'));
  before(async () => {
    app = await startApp({ dataHome });
    page = ui(app.driver);
  });
  after(async () => {
    await app?.stop();
    removeTree(dataHome);
  });

  test('goes from the terms to the signed-in frame in English', async () => {
    await page.waitText('h1', 'Antes de usar Pennaroy');
    await page.choose('[name="legalLanguage"]', 'English');
    await page.waitText('h1', 'Before using Pennaroy');
    await acceptTerms(page);
    await page.waitText('h1', 'Set up Pennaroy');
    await fillSetup(page, {
      churchName: 'Grace Chapel',
      address: '12 Elm Street',
      city: 'Springfield',
      state: 'IL',
      zipCode: '62701',
      fullName: 'Sam Reed',
      username: 'sam',
      password: 'password-1',
      confirmPassword: 'password-1',
    });
    await page.choose('[name="dateFormat"]', 'YYYY-MM-DD');
    await page.shotBottom('setup-en-filled');
    await page.press('Create and continue');
    await page.css('.modal-backdrop');
    assert.equal(await (await page.css('.modal-backdrop')).getAttribute('aria-label'), 'Recovery key');
    assert.equal(
      await page.text('.modal-header .muted-note'),
      'Save this key now. It is shown once and can reset the password if it is forgotten.',
    );
    recoveryKey = await page.text('.recovery-key-display');
    assert.match(recoveryKey, keyPattern);
    await page.shot('recovery-key-dialog-en');
    await page.press('I saved it');
    await page.waitText('h1', 'Sign in');
    assert.equal(await page.text('.auth-intro .eyebrow'), 'GRACE CHAPEL');
    await page.shot('login-en');

    await signIn(page, 'sam', 'wrong-password', 'Sign in');
    await page.waitText('#login-form .error-message', 'Invalid username or password.');
    await page.shot('login-en-wrong-password');
    await signIn(page, 'sam', 'password-1', 'Sign in');
    await page.waitText('.topbar h1', 'Dashboard');
    assert.deepEqual(await sidebarLabels(page), englishSections);
    assert.equal(await page.text('.user-pill'), 'Admin');
    assert.equal(await page.text('.brand span:not(.brand-mark)'), 'Offline SQLite Ledger');
    await page.shot('frame-en');

    await page.press('Sign out');
    await page.waitText('h1', 'Sign in');
    await page.click('.password-recovery-panel summary');
    await page.shotBottom('recovery-form-en');
  });

  test('a Viewer sees only the read-only sections', async () => {
    const login = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
    assert.ok(login.ok, JSON.stringify(login));
    const created = await app.invoke('create_user', {
      input: { fullName: 'Val Viewer', username: 'val', password: 'viewer-pass', role: 'Viewer' },
      sessionToken: login.ok.sessionToken,
    });
    assert.ok(created.ok, JSON.stringify(created));
    await signIn(page, 'val', 'viewer-pass', 'Sign in');
    await page.waitText('.topbar h1', 'Dashboard');
    assert.deepEqual(await sidebarLabels(page), [
      'Dashboard',
      'Monthly Close',
      'Annual Close',
      'Reports',
      'Audit Log',
      'Annual Statements',
      'Help',
    ]);
    assert.equal(await page.text('.user-pill'), 'Viewer');
    await page.shot('frame-en-viewer');
    await page.press('Sign out');
    await page.waitText('h1', 'Sign in');
  });

  test('recovers any active user\'s password with the installation\'s key', async () => {
    await recover(page, { username: 'val', recoveryKey: 'AAAA-BBBB-CCCC-DDDD-EEEE', newPassword: 'viewer-pass-2' });
    await page.waitText('#recovery-form .error-message', 'Recovery key is incorrect.');
    await recover(page, { username: 'val', recoveryKey, newPassword: 'viewer-pass-2' });
    await page.css('.modal-backdrop');
    assert.equal(await (await page.css('.modal-backdrop')).getAttribute('aria-label'), 'New recovery key');
    assert.equal(await page.text('.modal-header .muted-note'), 'The previous key no longer works. Save this new key now.');
    await page.shot('recovery-new-key-en');
    await page.press('I saved it');
    await page.waitGone('.modal-backdrop');
    assert.equal(
      await page.text('#recovery-form .success-message'),
      'Password reset successfully. Save the new recovery key now.',
    );
    await page.shotBottom('recovery-done-en');
    await signIn(page, 'val', 'viewer-pass-2', 'Sign in');
    await page.waitText('.user-pill', 'Viewer');
    await page.press('Sign out');
    await page.waitText('h1', 'Sign in');
  });

  test('after a restart the first sign-in screen is English until a profile is held', async () => {
    await app.stop();
    app = await startApp({ dataHome });
    page = ui(app.driver);
    await page.waitText('h1', 'Sign in');
    assert.equal(await page.text('.auth-intro .eyebrow'), 'PENNAROY');
    await page.shot('login-after-restart');
  });
});

describe('declining the terms', () => {
  test('closes the program', async () => {
    const app = await startApp();
    try {
      const page = ui(app.driver);
      await page.waitText('h1', 'Antes de usar Pennaroy');
      // The program ends while the click is being answered.
      await page.press('No aceptar y cerrar').catch(() => {});
      let windows = ['?'];
      for (let i = 0; i < 50 && windows.length > 0; i++) {
        await new Promise((r) => setTimeout(r, 200));
        try {
          windows = onDisplay(app.display, 'xdotool', ['search', '--onlyvisible', '--name', '^Pennaroy$'])
            .split('\n')
            .filter(Boolean);
        } catch {
          windows = [];
        }
      }
      assert.deepEqual(windows, []);
    } finally {
      await app.stop();
    }
  });
});
