// Page models of the Funds and Accounts pages, in the user's words.
import { By, until } from 'selenium-webdriver';
import { answerPrompt as answerWindowPrompt } from '../harness.mjs';

// The rows of the page's table as texts, one array of cell texts per row.
export async function rows(page, tableSelector) {
  return page.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0] + ' tbody tr')].map((tr) =>
       [...tr.cells].map((td) => {
         const select = td.querySelector('select');
         return select ? select.options[select.selectedIndex].text : td.innerText.trim().replace(/\\s+/g, ' ');
       }))`,
    tableSelector,
  );
}

// The button of a row with the given text. The row is found by its first cell,
// or, with `anyCell`, by any of its cells (a donation by its amount, say). The
// wait is for a row that has the button: right after a section is opened on a
// loaded machine the page left may still be drawn, and a row of its table can
// hold the same text (a batch's total beside the gift's amount) and no such
// button.
export async function rowButton(page, tableSelector, key, label, anyCell = false) {
  const cell = anyCell ? 'td' : 'td[1]';
  const button = await page.driver.wait(
    until.elementLocated(
      By.xpath(
        `//*[contains(concat(' ', @class, ' '), ' page-panel ')]//tr[${cell}[normalize-space(.)='${key}']]` +
          `//button[normalize-space(.)='${label}']`,
      ),
    ),
    15000,
    `no row ${key} with a button ${label}`,
  );
  // A wide table scrolls inside its panel: bring the button into view first, as a person would.
  await page.driver.executeScript('arguments[0].scrollIntoView({block: "center", inline: "center"})', button);
  return button;
}

/** Runs a step again when the element it found was redrawn under it. */
export async function retryStale(step) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await step();
    } catch (e) {
      if (e.name !== 'StaleElementReferenceError' || attempt === 3) throw e;
    }
  }
}

/** Chooses an option by value as a person does, by clicking it. */
export function chooseOption(page, selector, value) {
  return retryStale(async () => (await page.css(`${selector} option[value="${value}"]`)).click());
}

/** The confirmation prompt: its text, then OK or Cancel. */
export async function answerPrompt(page, accept) {
  return (await answerWindowPrompt(page.driver, accept)).message;
}

/** Waits until the page's table reads exactly the expected rows. */
export function waitRows(page, expected, tableSelector = '.page-panel') {
  return page.driver
    .wait(
      async () => JSON.stringify(await rows(page, tableSelector)) === JSON.stringify(expected),
      15000,
      `rows never became ${JSON.stringify(expected)}`,
    )
    .catch(async (e) => {
      throw new Error(`${e.message}; last ${JSON.stringify(await rows(page, tableSelector))}`);
    });
}

function catalog(page, prefix) {
  const formPanel = '.form-panel';
  return {
    rows: () => rows(page, '.page-panel'),
    waitRows: (expected) => waitRows(page, expected),
    emptyHelp: () => page.text('.page-panel .muted-note'),
    formHeading: () => page.text(`${formPanel} h2`),
    fill: (field, text) => page.fill(`[name="${prefix}${field}"]`, text),
    value: (field) => page.value(`[name="${prefix}${field}"]`),
    choose: (field, value) => page.choose(`[name="${prefix}${field}"]`, value),
    submit: () => page.click(`${formPanel} button[type="submit"]`),
    submitLabel: () => page.text(`${formPanel} button[type="submit"]`),
    cancelEdit: () => page.click(`${formPanel} button[type="button"]`),
    waitError: (text) => page.waitText(`${formPanel} .error-message`, text),
    errors: () => page.all(`${formPanel} .error-message`),
    rowAction: (name, label) => retryStale(async () => (await rowButton(page, '.page-panel', name, label)).click()),
    async fieldEnabled(field) {
      return (await page.css(`[name="${prefix}${field}"]`)).isEnabled();
    },
  };
}

export function fundsPage(page) {
  const base = catalog(page, 'fund');
  return {
    ...base,
    fill: (field, text) => page.fill(`[name="fund${field[0].toUpperCase()}${field.slice(1)}"]`, text),
    value: (field) => page.value(`[name="fund${field[0].toUpperCase()}${field.slice(1)}"]`),
    chooseScope: (value) => chooseOption(page, '[name="fundScope"]', value),
    async create(name, description, scope) {
      await this.fill('name', name);
      await this.fill('description', description);
      if (scope) await this.chooseScope(scope);
      await base.submit();
    },
    async changeDestination(name, value) {
      await chooseOption(page, `select.fund-scope-select[aria-label$=": ${name}"]`, value);
    },
  };
}

export function accountsPage(page) {
  const base = catalog(page, 'account');
  const nameOf = (field) => (field === 'openingBalance' ? 'openingBalance' : `account${field[0].toUpperCase()}${field.slice(1)}`);
  return {
    ...base,
    fill: (field, text) => page.fill(`[name="${nameOf(field)}"]`, text),
    value: (field) => page.value(`[name="${nameOf(field)}"]`),
    fieldEnabled: async (field) => (await page.css(`[name="${nameOf(field)}"]`)).isEnabled(),
    chooseType: (value) => chooseOption(page, '[name="accountType"]', value),
    async create(name, type, opening, description = '') {
      await this.fill('name', name);
      await this.chooseType(type);
      await this.fill('openingBalance', opening);
      await this.fill('description', description);
      await base.submit();
    },
  };
}
