// Page models of the Donors, Donations and Weekly Batches pages and their
// dialogs, in the user's words.
import { chooseOption, retryStale, rowButton, rows, waitRows } from './catalog.mjs';

const form = '.form-panel';

export function donorsPage(page) {
  return {
    waitRows: (expected) => waitRows(page, expected),
    headers: () => page.driver.executeScript('return [...document.querySelectorAll(".page-panel th")].map((th) => th.textContent.trim())'),
    formHeading: () => page.text(`${form} h2`),
    async add({ name, email = '', phone = '', language = 'English' }) {
      await page.fill('[name="donorName"]', name);
      await page.fill('[name="donorEmail"]', email);
      await page.fill('[name="donorPhone"]', phone);
      await chooseOption(page, '[name="donorLanguage"]', language);
      await page.click(`${form} button[type="submit"]`);
    },
    waitError: (text) => page.waitText(`${form} .error-message`, text),
    name: () => page.value('[name="donorName"]'),
    pressFooter: (label) => page.press(label),
  };
}

export function donationsPage(page) {
  const field = (name) => `[name="donation-${name}"]`;
  const chooseByText = async (name, text) => {
    const value = await page.driver.executeScript(
      `const s = document.querySelector(arguments[0]);
       const o = [...s.options].find((o) => o.text === arguments[1]);
       return o ? o.value : null;`,
      field(name),
      text,
    );
    if (value === null) throw new Error(`no option "${text}" in ${name}`);
    await chooseOption(page, field(name), value);
  };
  return {
    rows: () => rows(page, '.page-panel'),
    waitRows: (expected) => waitRows(page, expected),
    heading: () => page.text(`${form} h2`),
    eyebrow: () => page.text(`${form} .eyebrow`),
    fill: (name, text) => page.fill(field(name), text),
    value: (name) => page.value(field(name)),
    chooseByText,
    // The texts of a select's options; a closed batch's option is marked "(disabled)".
    options: (name) =>
      page.driver.executeScript(
        'return [...document.querySelector(arguments[0]).options].map((o) => o.text + (o.disabled ? " (disabled)" : ""))',
        field(name),
      ),
    chosenText: (name) =>
      page.driver.executeScript('const s = document.querySelector(arguments[0]); return s.selectedIndex < 0 ? "" : s.options[s.selectedIndex].text', field(name)),
    // The note under the fund or the account choice: its text and its class.
    hint: (name) =>
      page.driver.executeScript(
        'const n = document.querySelector(arguments[0]).parentElement.querySelector("small"); return n ? [n.className, n.innerText] : null',
        field(name),
      ),
    async waitHint(name, expected) {
      await page.driver.wait(
        async () => JSON.stringify(await this.hint(name)) === JSON.stringify(expected),
        15000,
        `hint of ${name} never read ${JSON.stringify(expected)}`,
      ).catch(async (e) => {
        throw new Error(`${e.message}; last ${JSON.stringify(await this.hint(name))}`);
      });
    },
    async enter({ date, donor, batch, amount, fund, account, reference }) {
      if (date !== undefined) await page.fill(field('date'), date);
      if (donor !== undefined) await chooseByText('donorId', donor);
      if (batch !== undefined) await chooseByText('weeklyBatchId', batch);
      if (amount !== undefined) await page.fill(field('amount'), amount);
      if (fund !== undefined) await chooseByText('fund', fund);
      if (account !== undefined) await chooseByText('account', account);
      if (reference !== undefined) await page.fill(field('reference'), reference);
    },
    save: () => page.click(`${form} button[type="submit"]`),
    cancelCorrection: () => page.click(`${form} button.ghost`),
    waitError: (text) => page.waitText(`${form} .error-message`, text),
    errors: () => page.all(`${form} .error-message`),
    // A row's button, the row found by one of its cells (its amount, say).
    rowAction: (cell, label) => retryStale(async () => (await rowButton(page, '.page-panel', cell, label, true)).click()),
  };
}

/** The open modal dialog: its summary lines, field, error line and buttons. */
export function dialog(page) {
  const card = '[aria-modal="true"] .modal-card';
  return {
    label: () => page.driver.executeScript('return document.querySelector("[aria-modal=true]").getAttribute("aria-label")'),
    heading: () => page.text(`${card} h2`),
    texts: (selector) =>
      page.driver.executeScript(
        `return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText.trim().replace(/\\s*\\n\\s*/g, ' | '))`,
        `${card} ${selector}`,
      ),
    fill: (name, text) => page.fill(`${card} [name="${name}"]`, text),
    value: (name) => page.value(`${card} [name="${name}"]`),
    placeholder: async (name) => (await page.css(`${card} [name="${name}"]`)).getAttribute('placeholder'),
    fieldLabel: (name) =>
      page.driver.executeScript('return document.querySelector(arguments[0]).closest("label").querySelector("span").innerText', `${card} [name="${name}"]`),
    focusedName: () => page.driver.executeScript('return document.activeElement.getAttribute("name")'),
    confirm: () => page.click(`${card} button[type="submit"]`),
    cancel: () => page.click(`${card} .modal-actions button[type="button"]`),
    waitError: (text) => page.waitText(`${card} .error-message`, text),
    waitGone: () =>
      page.driver.wait(
        () => page.driver.executeScript('return document.querySelector("[aria-modal=true]") === null'),
        15000,
        'the dialog stayed open',
      ),
  };
}

export function batchesPage(page) {
  return {
    waitRows: (expected) => waitRows(page, expected),
    async create({ title = '', start, end, deposit = '', notes = '' }) {
      await page.fill('[name="batchTitle"]', title);
      await page.fill('[name="weekStartDate"]', start);
      await page.fill('[name="weekEndDate"]', end);
      await page.fill('[name="depositDate"]', deposit);
      await page.fill('[name="batchNotes"]', notes);
      await page.click('.form-panel button[type="submit"]');
    },
    value: (name) => page.value(`[name="${name}"]`),
    waitError: (text) => page.waitText('.page-panel .error-message', text),
    rowAction: (title, label) => retryStale(async () => (await rowButton(page, '.page-panel', title, label)).click()),
  };
}
