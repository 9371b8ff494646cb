// Memory benchmark: the real window (build/bin/pennaroy-webdriver, driven
// through WebKitWebDriver under Xvfb) over a working session at the large
// church, beside a bare WebKitGTK window showing a static page
// (build/bin/pennaroy-bench-bare-window) measured on the same kind of display
// in the same run. The session: sign in, open every section three times (in
// the sidebar's order), N donation saves on the Donations page, a void of the
// last of them, and the close of the first month on the Monthly Close page
// (with the transfer that lets it close), each as a user does it, by clicks
// and typing.
// Prints, for each process and in all, the proportional (Pss) and resident
// (Rss) memory and each process's resident peak (VmHWM): after sign-in, at
// the end, and after a further idle time; and the total after each step.
//
//   node bench/memory_bench.mjs [--saves N] [--idle S] [--scale N] [--keep DIR] [--gl]
//     --saves N   donation saves (default 50; fewer for a quick try)
//     --scale N   the large church's donations times N (default 1)
//     --idle S    seconds idle after the session before the last figures (default 60)
//     --gl        the page drawn through GL (the engine's default, which the
//                 program drew with before) instead of by the processor
//
// The church is prepared with build/bin/pennaroy-bench-signin (250,000
// donations times --scale, a real Argon2id user), once per scale and --keep
// folder. Prints figures only; it checks nothing.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, startDisplay, removeTree } from '../tests/e2e/harness.mjs';
import { ui } from '../tests/e2e/ui.mjs';
import { dialog, donationsPage } from '../tests/e2e/models/ledger.mjs';
import { monthlyClosePage } from '../tests/e2e/models/close.mjs';
import { frame } from '../tests/e2e/models/frame.mjs';
import { transfersPage } from '../tests/e2e/models/moneyOut.mjs';
import { bin, donationEntry, openSection, option, sectionNames, signIn } from './window_steps.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const saves = Number(option('--saves', '50'));
const idleSeconds = Number(option('--idle', '60'));
const keep = option('--keep', null);
const scale = Math.min(Math.max(Math.trunc(Number(option('--scale', '1'))) || 1, 1), 16);
const drawThroughGl = process.argv.includes('--gl');

// The memory of one process, in MiB.
function memoryOf(pid) {
  try {
    return readMemory(pid);
  } catch {
    return null; // the process ended meanwhile
  }
}

function readMemory(pid) {
  const kb = (text, key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm')) ?? [0, 0])[1]);
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const name = (status.match(/^Name:\s+(.*)$/m) ?? [0, '?'])[1];
  return { pid, name, pss: kb(rollup, 'Pss') / 1024, rss: kb(rollup, 'Rss') / 1024, peak: kb(status, 'VmHWM') / 1024 };
}

// The process and all its descendants (the web and network processes).
function processTree(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(entry), ppid);
    } catch {
      // the process ended meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

// The program started on `dataHome` (other windows may run on the machine).
function findProgram(name, dataHome) {
  const pids = execFileSync('pgrep', ['-x', name.slice(0, 15)], { encoding: 'utf8' }).trim().split('\n');
  for (const pid of pids) {
    try {
      const env = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (env.includes(`XDG_DATA_HOME=${dataHome}`)) return Number(pid);
    } catch {
      // ended meanwhile
    }
  }
  throw new Error(`no ${name} runs on ${dataHome}`);
}

function report(title, root) {
  const rows = processTree(root).map(memoryOf).filter(Boolean);
  console.log(`\n${title}`);
  console.log(`  ${'process'.padEnd(24)} ${'Pss MiB'.padStart(9)} ${'Rss MiB'.padStart(9)} ${'peak Rss MiB'.padStart(13)}`);
  for (const r of rows) {
    console.log(`  ${`${r.name} (${r.pid})`.padEnd(24)} ${r.pss.toFixed(1).padStart(9)} ${r.rss.toFixed(1).padStart(9)} ${r.peak.toFixed(1).padStart(13)}`);
  }
  const total = rows.reduce((t, r) => ({ pss: t.pss + r.pss, rss: t.rss + r.rss }), { pss: 0, rss: 0 });
  const peak = Math.max(...rows.map((r) => r.peak));
  console.log(`  ${'all'.padEnd(24)} ${total.pss.toFixed(1).padStart(9)} ${total.rss.toFixed(1).padStart(9)} ${peak.toFixed(1).padStart(13)}`);
  return { ...total, peak };
}


// Waits until the window's processes have come up and stopped growing: its
// web process is there and their resident total moved by less than 1% in 3 s
// (a minute at most). On a loaded machine a fixed wait of 8 s read the bare
// window before its web process had loaded its page.
async function settled(root) {
  await sleep(4000);
  let last = -1;
  for (const deadline = Date.now() + 60000; Date.now() < deadline; await sleep(3000)) {
    const rows = processTree(root).map(memoryOf).filter(Boolean);
    const total = rows.reduce((t, r) => t + r.rss, 0);
    if (rows.some((r) => r.name.startsWith('WebKitWebProces')) && Math.abs(total - last) < total * 0.01) return;
    last = total;
  }
}

// One line: the total proportional memory of the program now, and its largest peak so far.
function step(title, root) {
  const rows = processTree(root).map(memoryOf).filter(Boolean);
  const pss = rows.reduce((t, r) => t + r.pss, 0);
  const peak = Math.max(...rows.map((r) => r.peak));
  const largest = rows.reduce((a, r) => (r.pss > a.pss ? r : a));
  console.log(
    `  ${title.padEnd(34)} Pss ${pss.toFixed(0).padStart(6)} MiB   largest ${largest.name} ${largest.pss.toFixed(0).padStart(6)} MiB   peak so far ${peak.toFixed(0).padStart(6)} MiB`,
  );
}

function goals(title, program, floor, ratioGoal) {
  console.log(
    `  ${title}: proportional memory ${program.pss.toFixed(0)} MiB = ${(program.pss / floor.pss).toFixed(2)}x the bare window's ` +
      `${floor.pss.toFixed(0)} MiB (goal: at most ${ratioGoal.toFixed(2)}x); largest peak of one process ` +
      `${program.peak.toFixed(0)} MiB (goal: at most 1024)`,
  );
  // Pss shares a library's pages among every process that maps them, so other
  // WebKit windows on the machine lower both figures; resident memory does not.
  console.log(`    resident: ${program.rss.toFixed(0)} MiB = ${(program.rss / floor.rss).toFixed(2)}x the bare window's ${floor.rss.toFixed(0)} MiB`);
}

// Voids the donation whose row shows `reference`, through its row's Void button and the dialog.
async function voidDonation(page, reference) {
  await donationsPage(page).rowAction(reference, 'Void');
  const voiding = dialog(page);
  await voiding.fill('voidReason', 'Entered twice');
  await voiding.confirm();
  await voiding.waitGone();
  await page.driver.wait(
    async () =>
      (await page.driver.executeScript(
        'return ![...document.querySelectorAll(".page-panel td")].some((td) => td.textContent === arguments[0])',
        reference,
      )) === true,
    300000,
    'the voided donation stayed listed',
  );
}

// Closes January of the church's first year as a treasurer does at a large
// church: the conference account pays the month's remittance and takes
// nothing in, so the review finds it negative and the close is blocked; a
// transfer from the main checking account covers it (one per account the
// review names), then the month is calculated and closed. Answers whether
// the month closed.
async function closeAMonth(page, year, openMonthlyClose) {
  const month = monthlyClosePage(page);
  const calculate = async () => {
    await openMonthlyClose();
    await month.waitShown('Monthly close summary');
    await month.chooseMonth(year, 1);
    await month.press('Calculate month');
    await page.driver.wait(async () => (await month.status()) === 'open', 300000, 'the month was not calculated');
  };
  await calculate();
  const negative = (await month.reviewItems()).find((item) => item.startsWith('Accounts with negative balance:'));
  if (negative) {
    const transfers = transfersPage(page);
    for (const [, account, dollars] of negative.matchAll(/([^:·]+): -\$([\d,.]+)/g)) {
      const name = account.replace('Accounts with negative balance', '').trim();
      if (name === '') continue;
      await frame(page).open('Internal Transfers');
      await frame(page).waitShown('Internal Transfers');
      const cents = Math.round(Number(dollars.replace(/,/g, '')) * 100) + 100;
      await transfers.fill({
        date: `${year}-01-31`,
        fromFund: 'Tithe',
        toFund: 'Tithe',
        fromAccount: 'Main Checking',
        toAccount: name,
        amount: (cents / 100).toFixed(2),
        reference: 'memory-cover',
      });
      await transfers.save();
      await page.driver.wait(async () => (await page.value('[name="transferAmount"]')) === '', 300000, 'the transfer was not saved');
    }
    await calculate();
  }
  if (!(await month.enabled('Close month'))) return false;
  await month.press('Close month');
  const closing = month.dialog('month-close');
  await closing.waitShown();
  await closing.type('Reviewed');
  await closing.submit();
  await page.driver.wait(async () => (await month.status()) === 'closed', 300000, 'the month was not closed');
  return true;
}

const work = keep ?? fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-memory-'));
fs.mkdirSync(work, { recursive: true });
try {
  // The church: a data home with the large church and a real password,
  // prepared once per --keep folder and copied for each run (a run changes it).
  const prepared = path.join(work, `scale-${scale}`);
  if (!fs.existsSync(prepared)) {
    execFileSync(bin('pennaroy-bench-signin'), ['--runs', '1', '--scale', String(scale), '--keep', work], { stdio: 'inherit' });
  }
  const dataHome = path.join(work, 'session');
  removeTree(dataHome);
  fs.cpSync(prepared, dataHome, { recursive: true });

  // The floor: a bare WebKitGTK window on a display of its own.
  const display = await startDisplay(1920, 1080);
  const bare = spawn(bin('pennaroy-bench-bare-window'), [], {
    env: { ...process.env, DISPLAY: display.display, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' },
    stdio: 'ignore',
  });
  await settled(bare.pid);
  const floor = report('bare WebKitGTK window with a static page (floor)', bare.pid);
  bare.kill('SIGTERM');
  await display.stop();

  // The program, through a session as a treasurer works it.
  const app = await startApp({ dataHome, keepFiles: false, drawThroughGl });
  console.log(`\nthe page drawn ${drawThroughGl ? 'through GL' : 'by the processor'}`);
  try {
    const driver = app.driver;
    const page = ui(driver);
    const seen = await signIn(app);
    console.log(`\nthe large church at ${scale}x: ${(250000 * scale).toLocaleString('en-US')} donations`);
    console.log(`signed in to the large church in ${(seen.shown - seen.clicked).toFixed(0)} ms (screen shown)`);
    await sleep(5000);
    const root = findProgram('pennaroy-webdriver', dataHome);
    const signedIn = report('Pennaroy signed in to the large church', root);

    console.log('\nthe session, step by step:');
    step('signed in', root);
    const sections = await sectionNames(driver);
    // Each round ends on the first section (the one shown after sign-in), so every opening changes the section.
    const order = [...sections.keys()].slice(1).concat([0]);
    for (let round = 1; round <= 3; round++) {
      for (const i of order) await openSection(driver, i);
      step(`every section opened, round ${round}`, root);
    }
    const entry = await donationEntry(app);
    let last = null;
    for (let i = 1; i <= saves; i++) {
      last = `memory-${Date.now()}-${i}`;
      await entry.save(last);
      if (i % 10 === 0 || i === saves) step(`${i} donation saves`, root);
    }
    if (last !== null) {
      await voidDonation(page, last);
      step('a donation voided', root);
    }
    // Its first opening after the saves works its period tables out over the new lists.
    let firstOpen = null;
    const openMonthlyClose = async () => {
      const ms = await openSection(driver, sections.indexOf('Monthly Close'));
      firstOpen ??= ms;
    };
    const closed = await closeAMonth(page, 2005, openMonthlyClose);
    console.log(`  (Monthly Close opened in ${firstOpen.toFixed(0)} ms, its first opening after the saves and the void)`);
    step(closed ? 'January 2005 closed' : 'January 2005 could not be closed', root);

    await sleep(5000);
    const end = report('Pennaroy at the end of the session', root);
    await sleep(idleSeconds * 1000);
    const idle = report(`Pennaroy after ${idleSeconds} s idle`, root);

    console.log(`\nbeside the bare window (${saves} saves; each process's peak is over the whole session):`);
    goals('after sign-in', signedIn, floor, 2.5);
    goals('at the end', end, floor, 3);
    goals(`after ${idleSeconds} s idle`, idle, floor, 3);
  } catch (e) {
    // What the window and its web process said last: a crash of the page shows here.
    console.log(`\nthe window's last output:\n${app.logs().slice(-3000)}`);
    throw e;
  } finally {
    await app.stop();
    removeTree(dataHome);
  }
} finally {
  if (!keep) removeTree(work);
}
