// Page models of the entry screens: what a person sees and does on the legal
// terms, the setup form, the sign-in and recovery forms and the recovery-key
// dialog, in their words. Tests speak through these; a change of markup is
// mended here once.
import { ui, Key } from '../ui.mjs';
import { frame } from './frame.mjs';

export function legalPage(page) {
  return {
    title: () => page.heading(),
    waitShown: (title) => page.waitText('h1', title),
    language: () => page.value('[name="legalLanguage"]'),
    chooseLanguage: (language) => page.choose('[name="legalLanguage"]', language),
    version: () => page.text('.legal-acceptance-card .muted-note'),
    tick: () => page.click('[name="legalAccepted"]'),
    accept: () => page.click('.legal-acceptance-card .row-actions .primary'),
    decline: () => page.click('.legal-acceptance-card .row-actions .danger'),
    acceptEnabled: async () => (await page.css('.legal-acceptance-card .row-actions .primary')).isEnabled(),
    copy: () => page.text('.legal-copy'),
  };
}

export function setupPage(page) {
  return {
    waitShown: (title) => page.waitText('h1', title),
    async fill(values) {
      for (const [name, value] of Object.entries(values)) {
        if (name === 'defaultLanguage' || name === 'dateFormat') await page.choose(`[name="${name}"]`, value);
        else if (name !== 'logoPath') await page.fill(`[name="${name}"]`, value);
      }
    },
    chooseLanguage: (language) => page.choose('[name="defaultLanguage"]', language),
    submit: () => page.click('.setup-card button[type="submit"]'),
    error: () => page.text('.setup-card .error-message'),
    waitError: (text) => page.waitText('.setup-card .error-message', text),
    firstLegend: () => page.text('legend'),
  };
}

export function signInPage(page) {
  // Waits for the panel first: right after a sign-out the sign-in screen may
  // not be drawn yet (on a loaded machine it was not).
  const openRecovery = async () => {
    const panel = await page.css('.password-recovery-panel');
    const open = await page.driver.executeScript('return arguments[0].open', panel);
    if (!open) await page.click('.password-recovery-panel summary');
  };
  return {
    waitShown: (title) => page.waitText('h1', title),
    churchName: () => page.text('.auth-intro .eyebrow'),
    username: () => page.value('#login-username'),
    password: () => page.value('#login-password'),
    async signIn(username, password) {
      await page.fill('#login-username', username);
      await page.fill('#login-password', password);
      await page.click('#login-form button[type="submit"]');
    },
    waitError: (text) => page.waitText('#login-form .error-message', text),
    loginErrors: () => page.all('#login-form .error-message'),
    openRecovery,
    async fillRecovery({ username, recoveryKey, newPassword, confirmPassword = newPassword }) {
      await openRecovery();
      await page.fill('#recovery-username', username);
      await page.fill('#recovery-key', recoveryKey);
      await page.fill('#recovery-new-password', newPassword);
      await page.fill('#recovery-confirm-password', confirmPassword);
    },
    async recover(form) {
      await this.fillRecovery(form);
      await page.click('#recovery-form button[type="submit"]');
    },
    // Two quick clicks on "Reset password", as an impatient person gives them.
    async doubleClickReset() {
      const button = await page.css('#recovery-form button[type="submit"]');
      await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', button);
      await page.driver.actions().doubleClick(button).perform();
    },
    waitRecoveryError: (text) => page.waitText('#recovery-form .error-message', text),
    recoveryErrors: () => page.all('#recovery-form .error-message'),
    recoverySuccess: () => page.text('#recovery-form .success-message'),
    recoveryKeyField: () => page.value('#recovery-key'),
  };
}

export function recoveryKeyDialog(page) {
  const dialog = '.modal-backdrop[role="dialog"]';
  return {
    waitShown: () => page.css(dialog),
    isOpen: async () => (await page.all(dialog)).length === 1,
    title: async () => (await page.css(dialog)).getAttribute('aria-label'),
    isModal: async () => (await page.css(dialog)).getAttribute('aria-modal'),
    message: () => page.text('.modal-header .muted-note'),
    key: () => page.text('.recovery-key-display'),
    warning: () => page.text('.modal-card .error-message'),
    copy: () => page.click('.modal-actions .ghost'),
    copyLabel: () => page.text('.modal-actions .ghost'),
    waitCopyLabel: (text) => page.waitText('.modal-actions .ghost', text),
    saved: () => page.click('.modal-actions .primary'),
    waitGone: () => page.waitGone(dialog),
    // Whether the focused element is inside the dialog.
    holdsFocus: () =>
      page.driver.executeScript(`return document.querySelector('${dialog}').contains(document.activeElement)`),
  };
}

// Who has the focus: an element's id, name, or its tag and text.
export function focused(page) {
  return page.driver.executeScript(`
    const e = document.activeElement;
    if (!e || e === document.body) return 'body';
    return e.id ? '#' + e.id : e.getAttribute('name') ? '[name=' + e.getAttribute('name') + ']'
      : e.tagName.toLowerCase() + ':' + e.textContent.trim();`);
}

export { ui, Key };

/**
 * Signs in and waits for the first page, `title`; first waits for the sign-in
 * screen by its heading `screen` unless that is null.
 */
export async function signInTo(page, username, password, title, screen = 'Sign in') {
  if (screen !== null) await signInPage(page).waitShown(screen);
  await signInPage(page).signIn(username, password);
  await frame(page).waitShown(title);
}
