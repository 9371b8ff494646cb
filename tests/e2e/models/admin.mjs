// Page models of the Dashboard, Settings, Help and Audit Log pages: what a
// person sees and does there, in their words.
import { By } from 'selenium-webdriver';
import { answerPrompt as answerWindowPrompt } from '../harness.mjs';
import { signInPage } from './entry.mjs';
import { frame } from './frame.mjs';

// The texts of the elements matching a selector (this web view's element text
// does not break lines between blocks, so blocks are read one by one).
const textsOf = async (page, selector) => Promise.all((await page.all(selector)).map((e) => e.getText()));

const cellsOf = async (rows) =>
  Promise.all(rows.map(async (row) => Promise.all((await row.findElements(By.css('td'))).map((cell) => cell.getText()))));

/**
 * Screenshots of the page at 1280 x 820 and at the smallest window, 1100 x 720
 * (with `bottom`, also of its lower end); the window is left at 1280 x 820.
 */
export async function shotsAtBothSizes(app, page, name, bottom = true) {
  for (const [w, h] of [[1280, 820], [1100, 720]]) {
    await app.resize(w, h);
    await page.shot(`${name}-${w}x${h}`);
    if (bottom) await page.shotBottom(`${name}-${w}x${h}-bottom`);
  }
  await app.resize(1280, 820);
}

/** Signs in from the sign-in screen and waits for the frame's first page. */
export async function signInAs(page, username, password, dashboardTitle) {
  await signInPage(page).signIn(username, password);
  await frame(page).waitShown(dashboardTitle);
}

/** The window's blocking OK/Cancel question: its text, answered with OK or Cancel. */
export async function answerPrompt(page, ok) {
  return (await answerWindowPrompt(page.driver, ok)).message;
}

export function dashboardPage(page) {
  return {
    quickActions: async () => Promise.all((await page.all('.quick-actions button')).map((b) => b.getText())),
    cards: async () =>
      Promise.all(
        (await page.all('.summary-card')).map(async (card) =>
          (await Promise.all((await card.findElements(By.css('span, strong, small'))).map((e) => e.getText()))).join('\n'),
        ),
      ),
    waitFirstCard: (text) => page.waitText('.summary-card strong', text),
    recentRows: async () => cellsOf(await page.all('.large-panel tbody tr')),
    letter: async () => (await textsOf(page, '.letter-preview p')).join('\n'),
    chooseYear: (year) => page.choose('[name="topbarYear"]', String(year)),
  };
}

export function settingsPage(page) {
  const within = (panel) => (selector) => `${panel} ${selector}`;
  const users = within('.users-panel');
  const userRow = (username) =>
    page.driver.findElement(By.xpath(`//section[contains(@class,'users-panel')]//tr[td[2][normalize-space(.)='${username}']]`));
  return {
    card: async () => (await textsOf(page, '.profile-card p')).join('\n'),
    cardLogo: () => page.css('.profile-card img.settings-logo-preview'),
    fillProfile: async (values) => {
      for (const [name, value] of Object.entries(values)) {
        if (name === 'defaultLanguage' || name === 'dateFormat') await page.choose(`.profile-form [name="${name}"]`, value);
        else await page.fill(`.profile-form [name="${name}"]`, value);
      }
    },
    logoPath: () => page.value('.profile-form [name="logoPath"]'),
    chooseLogo: () => page.click('.profile-form .button-row button:first-child'),
    removeLogo: () => page.click('.profile-form .button-row button:last-child'),
    saveProfile: () => page.click('.profile-form button[type="submit"]'),
    waitProfileSuccess: (text) => page.waitText('.profile-form .success-message', text),
    waitProfileError: (text) => page.waitText('.profile-form .error-message', text),

    refreshUsers: () => page.click('.users-panel .panel-header button'),
    userRows: async () => cellsOf(await page.all(users('tbody tr'))),
    waitUserStatus: async (username, status) =>
      page.driver.wait(async () => {
        try {
          return (await (await userRow(username)).findElement(By.css('td:nth-child(4)')).getText()) === status;
        } catch {
          return false;
        }
      }, 15000, `${username} never read ${status}`),
    rowButton: async (username, label) =>
      (await userRow(username)).findElement(By.xpath(`.//button[normalize-space(.)='${label}']`)),
    async pressRow(username, label) {
      const button = await this.rowButton(username, label);
      await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', button);
      await button.click();
    },
    async createUser({ fullName, username, password, role }) {
      await page.fill('[name="newUserFullName"]', fullName);
      await page.fill('[name="newUserUsername"]', username);
      await page.fill('[name="newUserPassword"]', password);
      await page.choose('[name="newUserRole"]', role);
      await page.click('.new-user-form button[type="submit"]');
    },
    async editUser({ fullName, role }) {
      if (fullName !== undefined) await page.fill('[name="editingFullName"]', fullName);
      if (role !== undefined) await page.choose('[name="editingRole"]', role);
      await page.click('.inline-editor button[type="submit"]');
    },
    waitUserSuccess: (text) => page.waitText('.new-user-form .success-message', text),
    waitUserError: (text) => page.waitText('.new-user-form .error-message', text),
    editorOpen: async () => (await page.all('.inline-editor')).length === 1,

    async changePassword(current, next, confirm = next) {
      await page.fill('[name="currentPassword"]', current);
      await page.fill('[name="newPassword"]', next);
      await page.fill('[name="confirmPassword"]', confirm);
      await page.click('.password-form button[type="submit"]');
    },
    waitPasswordSuccess: (text) => page.waitText('.password-form .success-message', text),
    waitPasswordError: (text) => page.waitText('.password-form .error-message', text),
    passwordSuccess: () => page.text('.password-form .success-message'),
    rotateKey: async () => {
      const button = await page.css('.security-panel > button.full-width');
      await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', button);
      await button.click();
    },
    scrollTo: (selector) =>
      page.driver.executeScript('document.querySelector(arguments[0]).scrollIntoView({block: "start"})', selector),
  };
}

export function helpPage(page) {
  return {
    title: () => page.text('.help-page h2'),
    chooseLanguage: (language) => page.choose('[name="helpLanguage"]', language),
    waitTitle: (text) => page.waitText('.help-page h2', text),
    rolePill: () => page.text('.help-page .user-pill'),
    cardTitles: () => textsOf(page, '.help-page h3'),
    legal: () => page.text('.help-page .legal-box'),
  };
}

export function auditLogPage(page) {
  return {
    refresh: () => page.click('.audit-log-page .row-actions button:first-child'),
    buttons: async () => Promise.all((await page.all('.audit-log-page .row-actions button')).map((b) => b.getText())),
    exportEnabled: async () => (await page.css('.audit-log-page .row-actions button:last-child')).isEnabled(),
    exportCsv: () => page.click('.audit-log-page .row-actions button:last-child'),
    verify: () => page.click('.audit-log-page .row-actions button:nth-child(2)'),
    rows: async () => cellsOf(await page.all('.audit-log-page tbody tr')),
    waitRows: async (count) =>
      page.driver.wait(async () => (await page.all('.audit-log-page tbody tr td:nth-child(2)')).length >= count, 15000),
    result: () => page.text('.journal-result'),
    waitResult: (title) => page.waitText('.journal-result strong', title),
    help: async () => (await page.all('.audit-log-page .panel-header .muted-note')).length,
  };
}
