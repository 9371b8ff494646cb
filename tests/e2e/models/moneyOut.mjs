// Page models of the Expenses, Internal Transfers and Transactions pages, in
// a person's words: fill the form, read the balance hints, save, correct,
// void, and read the ledger.
import { By } from 'selenium-webdriver';

// Picks an option and makes sure the choice took: a click on an option right
// after the form redrew (a balance note appearing above it) can be lost.
async function choose(page, selector, value) {
  for (let attempt = 0; attempt < 3; attempt++) {
    await page.choose(selector, value);
    await page.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
    if ((await page.value(selector)) === value) return;
  }
  throw new Error(`${selector} never took "${value}"`);
}

// The texts of a table's body rows, cell by cell.
async function tableRows(page, scope) {
  return page.driver.executeScript(
    `return [...document.querySelectorAll(arguments[0] + ' tbody tr')].map((tr) =>
       [...tr.querySelectorAll('td')].map((td) => td.innerText.trim()))`,
    scope,
  );
}

const hint = (page, name) =>
  page.driver.executeScript(`const e = document.querySelector('[data-hint="${name}"]'); return e ? e.innerText.trim() : null;`);

// Clicks a row's button, the row found by a text in it.
async function rowButton(page, scope, rowText, label) {
  const row = await page.driver.findElement(
    By.xpath(`//*[contains(@class,'${scope}')]//tbody/tr[td[normalize-space(.)='${rowText}']]`),
  );
  const button = await row.findElement(By.xpath(`.//button[normalize-space(.)='${label}']`));
  await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', button);
  await button.click();
}

export function expensesPage(page) {
  return {
    async fill({ date, payee, amount, fund, account, category, reference }) {
      if (date !== undefined) await page.fill('[name="expenseDate"]', date);
      if (payee !== undefined) await page.fill('[name="expensePayee"]', payee);
      if (amount !== undefined) await page.fill('[name="expenseAmount"]', amount);
      if (fund !== undefined) await choose(page, '[name="expenseFund"]', fund);
      if (account !== undefined) await choose(page, '[name="expenseAccount"]', account);
      if (category !== undefined) await page.fill('[name="expenseCategory"]', category);
      if (reference !== undefined) await page.fill('[name="expenseReference"]', reference);
    },
    fundHint: () => hint(page, 'fund'),
    accountHint: () => hint(page, 'account'),
    waitFundHint: (text) => page.waitText('[data-hint="fund"]', text),
    waitAccountHint: (text) => page.waitText('[data-hint="account"]', text),
    save: () => page.click('.expense-form-panel button[type="submit"]'),
    waitError: (text) => page.waitText('.expense-form-panel .error-message', text),
    waitNoError: () => page.waitGone('.expense-form-panel .error-message'),
    heading: () => page.text('.expense-form-panel h2'),
    value: (name) => page.value(`[name="expense${name}"]`),
    rows: () => tableRows(page, '.expenses-list'),
    edit: (payee) => rowButton(page, 'expenses-list', payee, page.editLabel ?? 'Edit'),
    rowButton: (payee, label) => rowButton(page, 'expenses-list', payee, label),
    waitRows: (count) =>
      page.driver.wait(async () => (await tableRows(page, '.expenses-list')).length === count, 15000, `not ${count} expense rows`),
  };
}

export function voidDialog(page) {
  return {
    waitShown: (label) => page.css(`.modal-backdrop[aria-label="${label}"]`),
    text: () => page.text('.modal-card'),
    reason: (text) => page.fill('.modal-card [name="expenseVoidReason"]', text),
    submit: () => page.click('.modal-card button[type="submit"]'),
    waitError: (text) => page.waitText('.modal-card .error-message', text),
    focusedName: () => page.driver.executeScript('return document.activeElement.getAttribute("name")'),
    waitGone: () => page.waitGone('.modal-backdrop'),
  };
}

export function transfersPage(page) {
  return {
    async fill({ date, fromFund, toFund, fromAccount, toAccount, amount, reference, notes }) {
      if (date !== undefined) await page.fill('[name="transferDate"]', date);
      if (fromFund !== undefined) await choose(page, '[name="transferFromFund"]', fromFund);
      if (toFund !== undefined) await choose(page, '[name="transferToFund"]', toFund);
      if (fromAccount !== undefined) await choose(page, '[name="transferFromAccount"]', fromAccount);
      if (toAccount !== undefined) await choose(page, '[name="transferToAccount"]', toAccount);
      if (amount !== undefined) await page.fill('[name="transferAmount"]', amount);
      if (reference !== undefined) await page.fill('[name="transferReference"]', reference);
      if (notes !== undefined) await page.fill('[name="transferNotes"]', notes);
    },
    date: () => page.value('[name="transferDate"]'),
    fundHint: () => hint(page, 'fund'),
    waitFundHint: (text) => page.waitText('[data-hint="fund"]', text),
    waitAccountHint: (text) => page.waitText('[data-hint="account"]', text),
    save: () => page.click('.transfer-form-panel button[type="submit"]'),
    waitError: (text) => page.waitText('.transfers-list .error-message', text),
    errors: () => page.all('.transfers-list .error-message'),
    rows: () => tableRows(page, '.transfers-list'),
    waitRows: (count) =>
      page.driver.wait(async () => (await tableRows(page, '.transfers-list')).length === count, 15000, `not ${count} transfer rows`),
  };
}

export function transactionsPage(page) {
  return {
    cards: () =>
      page.driver.executeScript(
        `return [...document.querySelectorAll('.transactions-panel .summary-card')].map((c) =>
           [c.querySelector('.muted-note').innerText.trim(), c.querySelector('strong').innerText.trim()])`,
      ),
    rows: () => tableRows(page, '.transactions-panel'),
  };
}
