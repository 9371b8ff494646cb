import fs from 'node:fs';

// Page model of the Annual Statements page: the filters, the buttons, the
// summary line and the donor letters as a reader sees them.
export function statementsPage(page) {
  const run = (script, ...args) => page.driver.executeScript(script, ...args);
  return {
    waitShown: (heading) => page.waitText('.annual-statements-page h2', heading),
    setYear: (year) => page.fill('[name=statementYear]', String(year)),
    chooseLanguage: (language) => page.choose('[name=statementLanguage]', language),
    chooseDonor: async (name) => {
      const value = await run(
        'return [...document.querySelectorAll("[name=statementDonor] option")].find((o) => o.textContent === arguments[0]).value',
        name,
      );
      await page.choose('[name=statementDonor]', value);
    },
    press: (label) => page.press(label),
    enabled: async (label) => (await page.button(label)).isEnabled(),
    waitSummary: (text) => page.waitText('.statement-summary', text),
    waitError: (text) => page.waitText('.annual-statements-page .error-message', text),
    // Each letter: its church name, recipient lines, thanks line and table rows.
    letters: () =>
      run(`return [...document.querySelectorAll('.annual-statement')].map((letter) => ({
        church: letter.querySelector('h1').textContent,
        recipient: [...letter.querySelector('.statement-recipient').children].map((e) => e.textContent),
        thanks: letter.querySelector('.statement-recipient + p').textContent,
        rows: [...letter.querySelectorAll('tr')].map((row) => [...row.children].map((cell) => cell.textContent)),
      }))`),
    letterCount: () => run('return document.querySelectorAll(".annual-statement").length'),
  };
}

// Replaces the page's own print function, which the core calls to print the
// window, so a test sees the print mode in force without a print dialog. The
// after-print event follows as the web view fires it when the dialog closes.
export function recordPrints(page) {
  return page.driver.executeScript(`
    window.__prints = [];
    window.print = () => {
      window.__prints.push(document.documentElement.getAttribute('data-print-mode'));
      setTimeout(() => window.dispatchEvent(new Event('afterprint')), 0);
    };`);
}

export function printsSeen(page) {
  return page.driver.executeScript(
    'return {prints: window.__prints, mode: document.documentElement.getAttribute("data-print-mode")}',
  );
}

// The text of a file once something has been written to it (a download, a saved export).
export async function waitFile(file) {
  const deadline = Date.now() + 15000;
  while (!fs.existsSync(file) || fs.statSync(file).size === 0) {
    if (Date.now() > deadline) throw new Error(`no file ${file}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  await new Promise((r) => setTimeout(r, 200));
  return fs.readFileSync(file, 'utf8');
}
