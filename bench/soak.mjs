// Soak: the real window (build/bin/pennaroy-webdriver under Xvfb, driven
// through WebKitWebDriver) worked for a given time as a treasurer works it,
// on a small church (in Spanish) and a large one (250,000 donations, in
// English) in turn: sign-in typed key by key, every section opened and
// scrolled with pauses, a donation typed slowly and saved, the void dialog
// opened, typed into and cancelled, a logo chosen through the file dialog and
// the profile saved, the new-user fields typed into, and sign-out. Prints,
// at the end, how many times the page's process ended (and why) for each
// church; a window whose page ended is started again and the work goes on.
//
//   node bench/soak.mjs [--minutes M] [--size WxH] [--gl] [--keep DIR]
//     --minutes M   how long to work (default 30)
//     --size WxH    the window's size (default 1280x820; the smallest is 1100x720)
//     --gl          the page drawn through GL, the engine's default, instead of
//                   by the processor as the program draws it (to see the
//                   crashes a software GL brings)
//     --keep DIR    where the large church is prepared, kept for the next run
//
// Run it with the machine loaded (a parallel build beside it, say): load is
// what makes a race in a driver show. Prints figures only; it checks nothing
// (the exit status is 0 whatever it found).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { repoRoot, startApp, removeTree } from '../tests/e2e/harness.mjs';
import { preparedDataHome } from '../tests/e2e/prepared.mjs';
import { ui, Key } from '../tests/e2e/ui.mjs';
import { bin, openSection, option, password as largePassword, sectionNames } from './window_steps.mjs';

const minutes = Number(option('--minutes', '30'));
const [width, height] = option('--size', '1280x820').split('x').map(Number);
const throughGl = process.argv.includes('--gl');
const keep = option('--keep', null);
const logo = path.join(repoRoot, 'frontend', 'public', 'favicon.png');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A person's pause: between `min` and `max` milliseconds.
const pause = (min, max) => sleep(min + Math.random() * (max - min));

// Types `text` into the field key by key, with a person's pauses between the
// keys and now and then a longer one.
async function typeSlowly(page, selector, text) {
  const field = await page.css(selector);
  await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', field);
  await field.click();
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  for (const ch of text) {
    await field.sendKeys(ch);
    await pause(40, 220);
    if (Math.random() < 0.08) await pause(600, 1500);
  }
}

// The page's process ends show in the window's own output, one line each
// ("the web process ended (reason N)": 0 a crash, 1 past its memory limit).
const endsIn = (logs) => [...logs.matchAll(/the web process ended \(reason (\d+)\)/g)].map((m) => Number(m[1]));

const workspaceIdle = (page) =>
  page.driver.executeAsyncScript(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)));',
  );

// The sidebar index of the section named in either language.
async function sectionIndex(page, ...names) {
  const sections = await sectionNames(page.driver);
  const i = sections.findIndex((s) => names.includes(s));
  if (i < 0) throw new Error(`no section ${names.join(' / ')} in ${sections.join(', ')}`);
  return i;
}

// Scrolls the page down and back up in steps, as a person reads it.
async function readDown(page) {
  for (const to of [0.33, 0.66, 1, 0]) {
    await page.driver.executeScript(
      'window.scrollTo(0, (document.scrollingElement.scrollHeight - innerHeight) * arguments[0])',
      to,
    );
    await pause(150, 500);
  }
}

// The first offered option of a select (not the empty choice, not disabled).
const firstOption = (page, selector) =>
  page.driver.executeScript(
    `const s = document.querySelector(arguments[0]);
     const o = [...s.options].find((o) => o.value !== '' && !o.disabled);
     if (!o) return null;
     s.value = o.value;
     s.dispatchEvent(new Event('change', { bubbles: true }));
     return o.text;`,
    selector,
  );

// One donation typed and saved on the Donations page; answers its reference.
async function saveDonation(page, round) {
  const field = (name) => `[name="donation-${name}"]`;
  const batch = await firstOption(page, field('weeklyBatchId'));
  const date = (batch ?? '').match(/\d{4}-\d{2}-\d{2}/)?.[0];
  if (date) await typeSlowly(page, field('date'), date);
  await firstOption(page, field('donorId'));
  if (batch) await firstOption(page, field('weeklyBatchId'));
  await typeSlowly(page, field('amount'), '25.00');
  await firstOption(page, field('fund'));
  await firstOption(page, field('account'));
  const reference = `soak-${Date.now()}-${round}`;
  await typeSlowly(page, field('reference'), reference);
  await pause(300, 900);
  await page.click('.form-panel button[type="submit"]');
  await page.driver.wait(
    async () =>
      page.driver.executeScript(
        `return [...document.querySelectorAll('.page-panel td')].some((td) => td.textContent === arguments[0]) ||
                !!document.querySelector('.form-panel .error-message')`,
        reference,
      ),
    300000,
    'the donation was neither listed nor refused',
  );
  return reference;
}

// The void dialog of the donation's row: opened, a reason typed, cancelled.
async function voidDialogCancelled(page, reference) {
  const opened = await page.driver.executeScript(
    `const row = [...document.querySelectorAll('.page-panel tr')].find((tr) =>
       [...tr.querySelectorAll('td')].some((td) => td.textContent === arguments[0]));
     const button = row && [...row.querySelectorAll('button')].find((b) => /Void|Anular/.test(b.textContent));
     if (!button) return false;
     button.scrollIntoView({ block: 'center' });
     button.click();
     return true;`,
    reference,
  );
  if (!opened) return;
  const card = '[aria-modal="true"] .modal-card';
  await page.css(card);
  await typeSlowly(page, `${card} [name="voidReason"]`, 'entered twice');
  await pause(500, 1500);
  await page.click(`${card} .modal-actions button[type="button"]`);
  await page.waitGone('[aria-modal="true"]');
}

// Settings: a logo chosen through the file dialog (answered by the test
// build's stand-in) and the profile saved, then the new-user fields typed
// into and left unsent.
async function settingsWork(app, page) {
  fs.appendFileSync(path.join(app.tmp, 'dialog-answers.txt'), `${logo}\n`);
  const before = await page.value('.profile-form [name="logoPath"]');
  const choose = await page.css('.profile-form .button-row button:first-child');
  await page.driver.executeScript('arguments[0].scrollIntoView({block: "center"})', choose);
  await choose.click();
  await page.driver.wait(
    async () => (await page.value('.profile-form [name="logoPath"]')) !== before,
    30000,
    'the logo was not taken',
  );
  await pause(400, 1000);
  await page.click('.profile-form button[type="submit"]');
  await page.css('.profile-form .success-message, .profile-form .error-message');
  await pause(500, 1500);
  await typeSlowly(page, '[name="newUserFullName"]', 'Marta Quiñones');
  await typeSlowly(page, '[name="newUserUsername"]', 'marta');
  await typeSlowly(page, '[name="newUserPassword"]', 'una-clave-larga');
  await pause(500, 1500);
  for (const name of ['newUserFullName', 'newUserUsername', 'newUserPassword']) await typeSlowly(page, `[name="${name}"]`, '');
}

// One round of a treasurer's work on a church, from the sign-in screen back to it.
async function round(app, church, n) {
  const page = ui(app.driver);
  await app.driver.manage().setTimeouts({ script: 600000 });
  await page.css('#login-username');
  await typeSlowly(page, '#login-username', church.username);
  await typeSlowly(page, '#login-password', church.password);
  await pause(200, 600);
  await page.click('#login-form button[type="submit"]');
  await page.driver.wait(
    async () => (await page.driver.executeScript('return !!document.querySelector(".topbar h1")')) === true,
    600000,
    'the sign-in did not finish',
  );
  await pause(1000, 2500);
  const sections = await sectionNames(app.driver);
  for (let i = 1; i < sections.length; i++) {
    await openSection(app.driver, i);
    await workspaceIdle(page);
    await readDown(page);
    await pause(300, 1500);
  }
  await openSection(app.driver, await sectionIndex(page, 'Donations', 'Donaciones'));
  const reference = await saveDonation(page, n);
  await pause(800, 2000);
  await voidDialogCancelled(page, reference);
  await openSection(app.driver, await sectionIndex(page, 'Settings', 'Configuración'));
  await settingsWork(app, page);
  await openSection(app.driver, 0);
  await pause(500, 1500);
  await page.click('.topbar-actions .ghost');
  await page.css('#login-username');
  await pause(1000, 3000);
}

// A church's window: started (again after its page ended) on its data home.
async function open(church) {
  const app = await startApp({
    dataHome: church.dataHome,
    screen: [Math.max(1920, width), Math.max(1080, height)],
    dialogAnswers: [],
    keepFiles: false,
    ...(throughGl ? { drawThroughGl: true } : {}),
  });
  // The file dialogs' answers are added one at a time (settingsWork).
  fs.writeFileSync(path.join(app.tmp, 'dialog-answers.txt'), '');
  await app.resize(width, height);
  return app;
}

const work = keep ?? fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-soak-'));
fs.mkdirSync(work, { recursive: true });
const homes = [];
try {
  const prepared = path.join(work, 'scale-1');
  if (!fs.existsSync(prepared)) execFileSync(bin('pennaroy-bench-signin'), ['--runs', '1', '--keep', work], { stdio: 'inherit' });
  const large = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-soak-large-'));
  fs.cpSync(prepared, large, { recursive: true });
  homes.push({ remove: () => removeTree(large) });
  const small = await preparedDataHome('fullSpanishChurch');
  homes.push(small);

  const churches = [
    { name: 'small church (Spanish)', dataHome: small.path, username: 'ana', password: 'secreto-123' },
    { name: 'large church (English)', dataHome: large, username: 'ada', password: largePassword },
  ];
  for (const church of churches) Object.assign(church, { rounds: 0, ends: [], failures: [], app: await open(church) });

  console.log(`soak: ${minutes} min at ${width} x ${height}, drawn ${throughGl ? 'through GL' : 'by the processor'}`);
  const started = Date.now();
  const loads = [os.loadavg()[0]];
  const deadline = started + minutes * 60000;
  for (let n = 1; Date.now() < deadline; n++) {
    for (const church of churches) {
      if (Date.now() >= deadline) break;
      const before = endsIn(church.app.logs()).length;
      let stopped = null;
      try {
        await round(church.app, church, n);
        church.rounds += 1;
      } catch (e) {
        stopped = e.message.split('\n')[0];
        church.failures.push(stopped);
      }
      const ends = endsIn(church.app.logs()).slice(before);
      if (ends.length > 0 || stopped !== null) {
        const at = ((Date.now() - started) / 60000).toFixed(1);
        for (const reason of ends) console.log(`  ${at} min, ${church.name}: the page's process ended (reason ${reason})`);
        if (stopped !== null) console.log(`  ${at} min, ${church.name}: the round stopped: ${stopped}`);
        church.ends.push(...ends);
        const said = church.app.logs().split('\n').filter((l) => /segfault|SIGSEGV|crash|web process ended/i.test(l));
        if (said.length > 0) console.log(`    ${said.slice(-3).join('\n    ')}`);
        // A fresh window: after a crash the driver's session is gone, and
        // after a stopped step the page may be anywhere.
        await church.app.stop();
        church.app = await open(church);
      }
      loads.push(os.loadavg()[0]);
      console.log(
        `  ${((Date.now() - started) / 60000).toFixed(1)} min: ${church.name}, ${church.rounds} rounds, ` +
          `${church.ends.length} ends; machine load ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`,
      );
    }
  }
  console.log(`\nafter ${((Date.now() - started) / 60000).toFixed(1)} minutes at ${width} x ${height}:`);
  for (const church of churches) {
    await church.app.stop();
    const crashes = church.ends.filter((r) => r === 0).length;
    console.log(
      `  ${church.name}: ${church.rounds} rounds; the page's process ended ${church.ends.length} times ` +
        `(${crashes} crashes); ${church.failures.length} rounds stopped by a step`,
    );
  }
  const total = churches.reduce((t, c) => t + c.ends.length, 0);
  console.log(`  page process ends in all: ${total} (goal: 0)`);
  const meanLoad = loads.reduce((t, l) => t + l, 0) / loads.length;
  console.log(`  machine load (1-minute average) over the run: mean ${meanLoad.toFixed(1)}, least ${Math.min(...loads).toFixed(1)}, on ${os.cpus().length} cores`);
} finally {
  for (const home of homes) home.remove();
  if (!keep) removeTree(work);
}
