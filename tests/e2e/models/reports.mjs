// Page model of the Reports page: its two tabs, the month fields, the
// conference report's figures, the remittance form and the month's batches.
export function reportsPage(page) {
  const run = (script, ...args) => page.driver.executeScript(script, ...args);
  return {
    waitShown: (heading) => page.waitText('.reports-page > .panel-header h2', heading),
    openTab: (label) => page.press(label),
    chooseMonth: (month) => page.choose('[name=reportMonth]', String(month)),
    setYear: (year) => page.fill('[name=reportYear]', String(year)),
    chooseReportLanguage: (language) => page.choose('[name=reportLanguage]', language),
    press: (label) => page.press(label),
    enabled: async (label) => (await page.button(label)).isEnabled(),
    // The summary cards of the printable block: [title, figure] each.
    cards: () =>
      run(`return [...document.querySelectorAll('.printable-report .summary-card')]
        .map((card) => [card.children[0].textContent, card.children[1].textContent])`),
    waitCard: (title, figure) =>
      page.driver.wait(
        async () =>
          (await run(
            `return [...document.querySelectorAll('.printable-report .summary-card')]
              .some((c) => c.children[0].textContent === arguments[0] && c.children[1].textContent === arguments[1])`,
            title,
            figure,
          )) === true,
        15000,
        `no card "${title}" reading ${figure}`,
      ),
    // The rows of the printable block's tables, each a list of cell texts.
    printedRows: (index) =>
      run(
        `const table = document.querySelectorAll('.printable-report table')[arguments[0]];
         return [...table.querySelectorAll('tbody tr')].map((r) => [...r.children].map((c) => c.textContent))`,
        index,
      ),
    historyRows: () =>
      run(`return [...document.querySelectorAll('.remittance-history tbody tr')]
        .map((r) => [...r.children].map((c) => c.textContent))`),
    letterhead: () => run('return document.querySelector(".printable-report .report-letterhead").innerText'),
    async fillRemittance({ date, account, recipient, reference }) {
      await page.fill('[name=remittanceDate]', date);
      await page.choose('[name=remittanceAccount]', account);
      await page.fill('[name=remittanceRecipient]', recipient);
      if (reference !== undefined) await page.fill('[name=remittanceReference]', reference);
    },
    async fillLine(index, fund, amount) {
      await page.choose(`[name="remittanceLineFund-${index}"]`, fund);
      await page.fill(`[name="remittanceLineAmount-${index}"]`, amount);
      await page.click('[name=remittanceRecipient]');
    },
    lineAmount: (index) => page.value(`[name="remittanceLineAmount-${index}"]`),
    checkTotal: () => page.text('.remittance-lines h4'),
    waitFormError: (text) => page.waitText('#remittance-error', text),
    boardSentence: () => page.text('.report-summary-text'),
  };
}
