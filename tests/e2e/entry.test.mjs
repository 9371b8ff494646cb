// The entry screens in the real window, as a person uses them: the legal
// terms, first-run setup, the recovery-key dialog, sign-in, the signed-in
// frame, sign-out and password recovery, in Spanish and English, at the
// default size and at the smallest (1100 x 720). Each test starts the window
// on its own prepared data folder. Screenshots go to build/e2e-screenshots/.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { onDisplay, windowsGone } from './harness.mjs';
import { english, spanish, startPrepared } from './prepared.mjs';
import { focused, legalPage, recoveryKeyDialog, setupPage, signInPage, ui, Key } from './models/entry.mjs';
import { frame, layout } from './models/frame.mjs';
import { checkSidebar, fixedSections } from './sections.mjs';

const keyPattern = /^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}$/;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The program's own sections; a page added since may stand among them.
const { Spanish: spanishSections, English: englishSections } = fixedSections;

// Runs a test body on a window started from a prepared data folder.
async function withApp(kind, body, options = {}) {
  const app = await startPrepared(kind, options);
  try {
    const page = ui(app.driver);
    await body(app, page);
  } finally {
    await app.stop();
  }
}

const setupValues = (values, password = values.password) => ({
  ...values,
  phone: '787-555-0100',
  email: 'tesoreria@iglesia.example',
  username: `  ${values.username}  `,
  password,
  confirmPassword: password,
});

// Signs in and out once, so the sign-in screen holds the church's profile (and language).
async function holdProfile(page, username, password) {
  const signIn = signInPage(page);
  await signIn.waitShown('Sign in');
  await signIn.signIn(username, password);
  await frame(page).waitShown(spanishSections[0]);
  await frame(page).signOut();
  await signIn.waitShown('Iniciar sesión');
}

describe('the entry screens', () => {
  test('the terms start in Spanish, switch to English, and lead to setup with focus on its first field', () =>
    withApp('fresh', async (app, page) => {
      const legal = legalPage(page);
      const view = layout(page);
      await legal.waitShown('Antes de usar Pennaroy');
      assert.equal(await legal.language(), 'Spanish');
      assert.equal(await view.lang(), 'es');
      assert.equal(await focused(page), '[name=legalLanguage]');
      assert.equal(await legal.version(), 'Versión de condiciones: 2026-05-22.1');
      assert.equal(await legal.acceptEnabled(), false);
      await page.shot('legal-es');

      await legal.chooseLanguage('English');
      await legal.waitShown('Before using Pennaroy');
      assert.equal(await view.lang(), 'en');
      assert.match(await legal.copy(), /If you do not agree with these terms, do not use the application with real data\./);
      await page.shot('legal-en');

      await legal.chooseLanguage('Spanish');
      await legal.tick();
      await legal.accept();
      await setupPage(page).waitShown('Set up Pennaroy');
      assert.deepEqual(await app.invoke('has_accepted_legal_terms'), { ok: true });
      assert.equal(await view.scrollTop(), 0);
      assert.equal(await focused(page), '[name=churchName]');
      assert.equal(await view.lang(), 'en');
    }));

  test('setup checks the form, then creates the church and shows the key in a dialog modal to the keyboard', () =>
    withApp('termsAccepted', async (app, page) => {
      const setup = setupPage(page);
      await setup.waitShown('Set up Pennaroy');
      await setup.chooseLanguage('Spanish');
      await setup.waitShown('Configurar Pennaroy');
      assert.equal(await layout(page).lang(), 'es');
      assert.equal(await setup.firstLegend(), 'Información de la iglesia');

      await setup.fill(setupValues(spanish, 'corta77'));
      await setup.submit();
      await setup.waitError('Password must be at least 8 characters.');
      assert.equal(await layout(page).allInView('.setup-card .error-message, .setup-card button[type="submit"]'), true);
      await page.shotHere('setup-es-short-password');

      // Fixing the field takes the stale message away.
      await page.fill('[name="password"]', 'secreto-123');
      await page.waitGone('.setup-card .error-message');
      await page.fill('[name="confirmPassword"]', 'secreto-124');
      await setup.submit();
      await setup.waitError('Passwords do not match.');

      // The web view's own e-mail check blocks the form.
      await page.fill('[name="confirmPassword"]', 'secreto-123');
      await page.fill('[name="email"]', 'not-an-address');
      await setup.submit();
      await pause(400);
      assert.deepEqual(await app.invoke('is_configured'), { ok: false });
      await page.fill('[name="email"]', 'tesoreria@iglesia.example');

      await setup.submit();
      const dialog = recoveryKeyDialog(page);
      await dialog.waitShown();
      assert.equal(await dialog.isModal(), 'true');
      assert.equal(await dialog.title(), 'Clave de recuperación');
      const key = await dialog.key();
      assert.match(key, keyPattern);
      assert.equal(await dialog.message(), 'Guarda esta clave ahora. Se muestra una sola vez y permite restablecer la contraseña si se olvida.');
      assert.equal(await dialog.warning(), 'No podemos mostrar esta clave otra vez. Guárdala en un lugar seguro fuera de esta computadora.');
      assert.equal(await dialog.holdsFocus(), true);
      await page.shot('recovery-key-dialog-es');

      // Tab and Shift+Tab stay inside; Enter and typing do not reach the sign-in form behind.
      for (let i = 0; i < 5; i++) {
        await page.pressKey(Key.TAB);
        assert.equal(await dialog.holdsFocus(), true, `Tab ${i + 1} left the dialog`);
      }
      await page.pressKey(Key.chord(Key.SHIFT, Key.TAB));
      assert.equal(await dialog.holdsFocus(), true);
      await page.driver.executeScript('document.querySelector("#login-password").focus()');
      await page.pressKey('secreto-999');
      await page.pressKey(Key.ENTER);
      await page.pressKey(Key.ESCAPE);
      await pause(300);
      assert.equal(await dialog.isOpen(), true, 'only the "saved" button closes the dialog');
      assert.equal(await signInPage(page).password(), '');
      assert.deepEqual(await signInPage(page).loginErrors(), []);

      await dialog.copy();
      await dialog.waitCopyLabel('Copiada');
      assert.equal(onDisplay(app.display, 'xclip', ['-o', '-selection', 'clipboard']), key);
      await dialog.saved();
      await dialog.waitGone();

      const signIn = signInPage(page);
      await signIn.waitShown('Iniciar sesión');
      assert.equal(await signIn.churchName(), 'IGLESIA CENTRAL');
      assert.equal(await signIn.username(), 'ana');
      assert.equal(await focused(page), '#login-password');
      await page.shot('login-es-after-setup');
      // The hidden sign-in attempt was never sent: the right password opens at once.
      await signIn.signIn('ana', 'secreto-123');
      await frame(page).waitShown('Panel principal');
    }));

  test('signs in after a refused password; sign-out keeps the church name and language', () =>
    withApp('spanishChurch', async (app, page) => {
      const signIn = signInPage(page);
      const shell = frame(page);
      // No profile is held before the first sign-in of a run: English.
      await signIn.waitShown('Sign in');
      assert.equal(await signIn.churchName(), 'PENNAROY');
      assert.equal(await focused(page), '#login-username');
      await signIn.signIn('ana', 'secreto-999');
      await signIn.waitError('Invalid username or password.');
      assert.equal(await signIn.username(), 'ana');
      assert.equal(await signIn.password(), 'secreto-999');
      await page.shot('login-en-wrong-password');

      await signIn.signIn('ana', 'secreto-123');
      await shell.waitShown('Panel principal');
      checkSidebar(assert, await shell.sections(), 'Spanish', spanishSections, { everySection: true });
      assert.equal(await shell.activeSection(), 'Panel principal');
      assert.equal(await shell.churchName(), 'IGLESIA CENTRAL');
      assert.equal(await shell.role(), 'Administrador');
      assert.equal(await shell.brandLine(), 'Libro local con SQLite');
      assert.equal(await layout(page).lang(), 'es');
      const year = new Date().getFullYear();
      assert.deepEqual(await shell.years(), [String(year + 1), String(year), String(year - 1)]);
      assert.equal(await shell.pageEyebrow(), 'TRANSACCIONES');
      assert.equal(await focused(page), 'h1:Panel principal');
      await page.shot('frame-es');

      // At the smallest window every section still shows.
      await app.resize(1100, 720);
      assert.equal(await layout(page).allInView('.sidebar .nav-item'), true, 'every section in view');
      await page.shot('small-frame-es');

      await shell.open('Configuración');
      await shell.waitShown('Configuración');
      assert.equal(await shell.activeSection(), 'Configuración');
      await shell.signOut();
      await signIn.waitShown('Iniciar sesión');
      assert.equal(await signIn.churchName(), 'IGLESIA CENTRAL');
      assert.equal(await signIn.username(), '');
      assert.equal(await signIn.password(), '');
      assert.equal(await focused(page), '#login-username');
      await page.shot('signed-out-es');
    }));

  test('recovery in Spanish at 1100 x 720: its checks, a reset with the key from setup, and the spent key', () =>
    withApp('spanishChurch', async (app, page) => {
      await app.resize(1100, 720);
      const signIn = signInPage(page);
      await holdProfile(page, 'ana', 'secreto-123');
      await signIn.openRecovery();
      await page.shot('small-login-es');
      // Typed in lower case without dashes: the core compares letters and digits only.
      const typed = app.facts.recoveryKey.replaceAll('-', '').toLowerCase();
      await signIn.recover({ username: 'ana', recoveryKey: typed, newPassword: 'nueva' });
      await signIn.waitRecoveryError('La nueva contraseña debe tener al menos 8 caracteres.');
      await signIn.recover({ username: ' ana ', recoveryKey: typed, newPassword: 'nueva-clave-1', confirmPassword: 'nueva-clave-2' });
      await signIn.waitRecoveryError('La nueva contraseña y la confirmación no coinciden.');
      await page.shotHere('small-recovery-form-es');

      await signIn.recover({ username: ' ana ', recoveryKey: typed, newPassword: 'nueva-clave-1' });
      const dialog = recoveryKeyDialog(page);
      await dialog.waitShown();
      assert.equal(await dialog.title(), 'Nueva clave de recuperación');
      assert.equal(await dialog.message(), 'La clave anterior ya no sirve. Guarda esta nueva clave ahora.');
      const next = await dialog.key();
      assert.match(next, keyPattern);
      assert.notEqual(next, app.facts.recoveryKey);
      assert.equal(await layout(page).allInView('.modal-card'), true);
      await page.shot('small-recovery-new-key-es');
      await dialog.saved();
      await dialog.waitGone();
      assert.equal(await focused(page), 'button:Restablecer contraseña');
      assert.equal(await signIn.recoverySuccess(), 'Contraseña restablecida. Guarda la nueva clave de recuperación.');
      assert.equal(await signIn.username(), 'ana');
      assert.equal(await signIn.recoveryKeyField(), '');

      await signIn.recover({ username: 'ana', recoveryKey: typed, newPassword: 'otra-clave-1' });
      await signIn.waitRecoveryError('Recovery key is incorrect.');
      await signIn.signIn('ana', 'secreto-123');
      await signIn.waitError('Invalid username or password.');
      await signIn.signIn('ana', 'nueva-clave-1');
      await frame(page).waitShown('Panel principal');
    }));

  test('at 1100 x 720, a double click on "Reset password" resets once and shows only the success', () =>
    withApp('englishChurch', async (app, page) => {
      await app.resize(1100, 720);
      const signIn = signInPage(page);
      await signIn.waitShown('Sign in');
      await signIn.openRecovery();
      await page.shot('small-login-en');
      await signIn.fillRecovery({ username: 'sam', recoveryKey: app.facts.recoveryKey, newPassword: 'password-2' });
      await signIn.doubleClickReset();
      const dialog = recoveryKeyDialog(page);
      await dialog.waitShown();
      assert.equal(await dialog.title(), 'New recovery key');
      assert.equal(await layout(page).allInView('.modal-card'), true);
      await page.shot('small-recovery-new-key-en');
      await pause(500);
      assert.deepEqual(await signIn.recoveryErrors(), []);
      assert.equal(await signIn.recoverySuccess(), 'Password reset successfully. Save the new recovery key now.');
      await page.shotHere('small-recovery-done-en');
      await dialog.saved();
      await dialog.waitGone();
      // The new key from the dialog is the one that works now: one reset happened.
      await signIn.signIn('sam', 'password-2');
      await frame(page).waitShown('Dashboard');
    }));

  test('a Viewer sees only the read-only sections', () =>
    withApp('englishChurch', async (_app, page) => {
      await signInPage(page).waitShown('Sign in');
      await signInPage(page).signIn('val', 'viewer-pass');
      const shell = frame(page);
      await shell.waitShown('Dashboard');
      checkSidebar(assert, await shell.sections(), 'English', [
        'Dashboard', 'Monthly Close', 'Annual Close', 'Reports', 'Audit Log', 'Annual Statements', 'Help',
      ]);
      assert.equal(await shell.role(), 'Viewer');
      assert.equal(await shell.brandLine(), 'Offline SQLite Ledger');
      await page.shot('frame-en-viewer');
    }));

  test('declining the terms closes the program', () =>
    withApp('fresh', async (app, page) => {
      await legalPage(page).waitShown('Antes de usar Pennaroy');
      // The program ends while the click is being answered.
      await legalPage(page).decline().catch(() => {});
      assert.ok(await windowsGone(app.display, '^Pennaroy$'), 'the window is gone');
    }));
});

describe('at the smallest window, 1100 x 720', () => {
  test('the terms keep their checkbox and buttons on screen in both languages', () =>
    withApp('fresh', async (app, page) => {
      await app.resize(1100, 720);
      const legal = legalPage(page);
      const view = layout(page);
      for (const [language, title] of [['Spanish', 'Antes de usar Pennaroy'], ['English', 'Before using Pennaroy']]) {
        await legal.chooseLanguage(language);
        await legal.waitShown(title);
        assert.equal(await view.pageScrolls(), false, `${language}: the page scrolls`);
        assert.equal(await view.allInView('.legal-checkbox, .legal-acceptance-card .row-actions button'), true);
        assert.ok((await view.rect('.legal-scroll')).height >= 150, 'the legal text keeps a usable box');
        await page.shot(`small-legal-${language === 'Spanish' ? 'es' : 'en'}`);
      }
    }));

  test('the setup error comes into view beside its button in both languages', () =>
    withApp('termsAccepted', async (app, page) => {
      await app.resize(1100, 720);
      const setup = setupPage(page);
      await setup.waitShown('Set up Pennaroy');
      for (const [language, values, title] of [['English', english, 'Set up Pennaroy'], ['Spanish', spanish, 'Configurar Pennaroy']]) {
        await setup.fill({ ...setupValues(values, 'short'), defaultLanguage: language });
        await setup.waitShown(title);
        await page.driver.executeScript('document.scrollingElement.scrollTop = 0');
        await setup.submit();
        await setup.waitError('Password must be at least 8 characters.');
        await pause(200);
        const view = layout(page);
        assert.equal(await view.allInView('.setup-card .error-message, .setup-card button[type="submit"]'), true);
        const error = await view.rect('.setup-card .error-message');
        const button = await view.rect('.setup-card button[type="submit"]');
        assert.ok(Math.abs(error.top + error.height / 2 - (button.top + button.height / 2)) < 30, 'side by side');
        await page.shotHere(`small-setup-error-${language === 'Spanish' ? 'es' : 'en'}`);
      }
    }));

  test('the frame shows every section, and a long church name stays on one row', () =>
    withApp('longNameChurch', async (app, page) => {
      await app.resize(1100, 720);
      await signInPage(page).waitShown('Sign in');
      await signInPage(page).signIn('sam', 'password-1');
      const shell = frame(page);
      await shell.waitShown('Dashboard');
      const view = layout(page);
      assert.equal(await view.allInView('.sidebar .nav-item'), true, 'every section in view');
      checkSidebar(assert, await shell.sections(), 'English', englishSections, { everySection: true });
      assert.equal(await view.isCut('.topbar .eyebrow'), true, 'the long name ends in an ellipsis');
      const title = await view.rect('.topbar-title');
      const actions = await view.rect('.topbar-actions');
      assert.ok(actions.top < title.bottom, 'the actions share the title row');
      assert.ok((await view.rect('.topbar')).height < 100, 'one row');
      await shell.open('Settings');
      await shell.waitShown('Settings');
      await page.shot('small-frame-en');
    }));
});
