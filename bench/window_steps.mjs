// Steps of a treasurer's session in the real window, shared by the window
// benchmarks (window_bench.mjs, memory_bench.mjs): the sign-in through the
// sign-in screen, a donation save on the Donations page, each watched in the
// page from the click to the first frame that shows its result, and the
// opening of a section by its sidebar button.
import os from 'node:os';
import path from 'node:path';
import { repoRoot } from '../tests/e2e/harness.mjs';
import { ui } from '../tests/e2e/ui.mjs';
import { donationsPage } from '../tests/e2e/models/ledger.mjs';
import { frame } from '../tests/e2e/models/frame.mjs';

export const bin = (name) => path.join(repoRoot, 'build', 'bin', name);
export const password = 'correct horse battery staple';

/** The value after `name` on the command line, or `fallback`. */
export function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}

export function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

// Installs, before a click, a watcher that notes the click's time and the
// first animation frame that shows the result: the signed-in frame (no
// `reference`), or a table cell reading `reference`.
export function watch(driver, clickSelector, reference = null) {
  return driver.executeScript(
    `const [selector, reference] = arguments;
     const shown = reference === null
       ? () => !document.querySelector('#login-form') && !!document.querySelector('.topbar h1')
       : () => [...document.querySelectorAll('.page-panel td')].some((td) => td.textContent === reference);
     const result = { clicked: null, shown: null };
     window.__benchWatch = result;
     document.querySelector(selector).addEventListener('click', (e) => { result.clicked = performance.now(); }, { capture: true, once: true });
     const frameLoop = () => {
       if (result.clicked !== null && shown()) { result.shown = performance.now(); return; }
       requestAnimationFrame(frameLoop);
     };
     requestAnimationFrame(frameLoop);`,
    clickSelector,
    reference,
  );
}

/** Waits for the watched result (five minutes at most); answers {clicked, shown} in page time. */
export async function watched(driver, app) {
  try {
    await driver.wait(async () => (await driver.executeScript('return window.__benchWatch.shown !== null')) === true, 300000);
  } catch (e) {
    const shot = app.screenshot(path.join(os.tmpdir(), 'pennaroy-window-bench-stuck.png'));
    throw new Error(`${e.message}; the screen is in ${shot}`);
  }
  return driver.executeScript('return window.__benchWatch');
}

/** Signs in as the benchmark church's Admin through the sign-in screen; answers the watched click. */
export async function signIn(app) {
  const page = ui(app.driver);
  await app.driver.manage().setTimeouts({ script: 600000 });
  await page.fill('#login-username', 'ada');
  await page.fill('#login-password', password);
  await watch(app.driver, '#login-form button[type="submit"]');
  await page.click('#login-form button[type="submit"]');
  return watched(app.driver, app);
}

// Clicks the sidebar button at `index` and answers the milliseconds until the
// frame after the new page is in the workspace (-1 after a minute). The page
// that was shown is marked first, so its staying a moment is not taken for
// the new one.
const openScript = `
  const [index, done] = arguments;
  const workspace = document.querySelector('.workspace');
  for (const child of workspace.children) child.setAttribute('data-bench-before', '');
  const button = document.querySelectorAll('.sidebar .nav-item')[index];
  const started = performance.now();
  button.click();
  const drawn = () =>
    [...workspace.children].some((child) => !child.hasAttribute('data-bench-before') && !child.matches('.topbar, .modal-backdrop'));
  const wait = () => {
    if (drawn()) requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
    else if (performance.now() - started > 60000) done(-1);
    else requestAnimationFrame(wait);
  };
  wait();`;

/** The sidebar's section names, in its order. */
export function sectionNames(driver) {
  return driver.executeScript("return [...document.querySelectorAll('.sidebar .nav-item')].map((b) => b.textContent.trim())");
}

/** Opens the section at `index` of the sidebar; answers the time to its first drawing in ms. */
export async function openSection(driver, index) {
  const ms = await driver.executeAsyncScript(openScript, index);
  if (ms < 0) throw new Error(`section ${index} did not open within a minute`);
  return ms;
}

/**
 * The Donations page's entry form, opened: `save(reference)` enters one gift
 * of $25.00 in the latest open weekly batch with the first donor, fund and
 * account offered, saves it and answers the watched click, up to the row
 * with `reference` shown. The gift is dated the batch's last day, on or
 * after every gift the church holds, so it is the first row of the list
 * (newest first; of one date, the last entered first) at any scale: dated
 * the batch's first day it sorted behind the batch's second day's gifts,
 * which at four times the donations outnumber the rows a table draws.
 */
export async function donationEntry(app) {
  const driver = app.driver;
  const page = ui(driver);
  await frame(page).open('Donations');
  await frame(page).waitShown('Donations');
  const donations = donationsPage(page);
  const firstOption = (name) =>
    driver.executeScript(
      `const s = document.querySelector('[name="donation-' + arguments[0] + '"]');
       const o = [...s.options].find((o) => o.value !== '' && !o.disabled); return o ? o.text : null;`,
      name,
    );
  // The open batches by their titles' dates ("Week of 2024-12-01"), the latest first.
  const batches = await driver.executeScript(
    `return [...document.querySelector('[name="donation-weeklyBatchId"]').options]
       .filter((o) => o.value !== '' && !o.disabled).map((o) => o.text);`,
  );
  const dated = batches
    .map((text) => ({ text, start: (text.match(/\d{4}-\d{2}-\d{2}/) ?? [null])[0] }))
    .filter((b) => b.start !== null)
    .sort((a, b) => b.start.localeCompare(a.start));
  if (dated.length === 0) throw new Error(`no open weekly batch with a date among: ${batches.join(', ')}`);
  const batch = dated[0].text;
  const lastDay = new Date(`${dated[0].start}T00:00:00Z`);
  lastDay.setUTCDate(lastDay.getUTCDate() + 6);
  const giftDate = lastDay.toISOString().slice(0, 10);
  return {
    giftDate,
    async save(reference) {
      await donations.fill('date', giftDate);
      await donations.chooseByText('donorId', await firstOption('donorId'));
      await donations.chooseByText('weeklyBatchId', batch);
      await donations.fill('amount', '25.00');
      await donations.chooseByText('fund', await firstOption('fund'));
      await donations.chooseByText('account', await firstOption('account'));
      await donations.fill('reference', reference);
      await watch(driver, '.form-panel button[type="submit"]', reference);
      await donations.save();
      return watched(driver, app);
    },
  };
}
