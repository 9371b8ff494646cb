// Page models of the Monthly Close and Annual Close pages: choosing the
// period, the review, the buttons, the close and reopen dialogs, the board
// report and what a print sets on the page, in a treasurer's words.

// The text as laid out (blocks on lines of their own, cells apart by tabs).
const shownText = (page, selector) =>
  page.driver.executeScript('return document.querySelector(arguments[0]).innerText', selector);

const fieldValue = (page, name) =>
  page.driver.executeScript('const e = document.querySelector(`[name="${arguments[0]}"]`); return e ? e.value : null', name);

function closePage(page, root, fields) {
  const within = (selector) => `${root} ${selector}`;
  return {
    waitShown: (title) => page.waitText(within('.page-panel h2'), title),
    async typeYear(year) {
      await page.fill(`[name="${fields.year}"]`, String(year));
    },
    status: () => fieldValue(page, fields.status),
    waitStatus: (word) =>
      page.driver.wait(async () => (await fieldValue(page, fields.status)) === word, 15000, `status never ${word}`),
    press: (label) => page.press(label),
    // Read in one script, so a redraw between finding and reading cannot interfere.
    enabled: (label) =>
      page.driver.executeScript(
        'const b = [...document.querySelectorAll("button")].find((e) => e.textContent.trim() === arguments[0]); return b ? !b.disabled : null',
        label,
      ),
    // The review's items as "label: detail", and its lines.
    async reviewItems() {
      const items = await page.all(within('.smart-review li'));
      return Promise.all(items.map((item) => item.getText()));
    },
    reviewText: () => shownText(page, within('.smart-review')),
    hasReview: async () => (await page.all(within('.smart-review'))).length > 0,
    error: () => page.text(within('.page-panel .error-message')),
    waitError: (text) => page.waitText(within('.page-panel .error-message'), text),
    summaryCards: async () => {
      const cards = await page.all(within('.summary-card'));
      return Promise.all(cards.map((card) => card.getText()));
    },
    tableRows: async (headingId) => {
      return page.driver.executeScript(
        'return [...document.querySelectorAll(arguments[0])].map((row) => [...row.cells].map((c) => c.innerText).join(" "))',
        `#${headingId} ~ .table-wrap tbody tr`,
      );
    },
    reportText: () => shownText(page, within('.printable-report')),
    printMode: () => page.driver.executeScript('return document.documentElement.getAttribute("data-print-mode")'),
    // What the print rules of the page show while the given mode is on: the
    // visible text of the page as the print style sheet leaves it.
    dialog: (name) => dialog(page, `.${name}-dialog`),
  };
}

function dialog(page, selector) {
  return {
    waitShown: () => page.css(selector),
    text: () => shownText(page, selector),
    label: () => page.driver.executeScript(`return document.querySelector('${selector}').closest('[role=dialog]').getAttribute('aria-label')`),
    focusedName: () => page.driver.executeScript('return document.activeElement && document.activeElement.name'),
    type: (text) => page.fill(`${selector} textarea`, text),
    submit: () => page.click(`${selector} button[type="submit"]`),
    cancel: () => page.click(`${selector} .modal-actions button[type="button"]`),
    error: () => page.text(`${selector} .error-message`),
    waitError: (text) => page.waitText(`${selector} .error-message`, text),
    waitGone: () =>
      page.driver.wait(
        () => page.driver.executeScript('return document.querySelector(arguments[0]) === null', selector),
        15000,
        `${selector} stayed`,
      ),
  };
}

export function monthlyClosePage(page) {
  const model = closePage(page, '.monthly-close-page', {
    year: 'monthlyCloseYear',
    status: 'monthlyCloseStatus',
  });
  return {
    ...model,
    async chooseMonth(year, month) {
      await model.typeYear(year);
      await page.choose('[name="monthlyCloseMonth"]', String(month));
    },
  };
}

export function annualClosePage(page) {
  const model = closePage(page, '.annual-close-page', { year: 'annualCloseYear', status: 'annualCloseStatus' });
  return { ...model, closedAt: () => fieldValue(page, 'annualCloseClosedAt') };
}
