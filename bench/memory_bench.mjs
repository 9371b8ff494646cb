// Memory benchmark: the real window (build/bin/pennaroy-webdriver, driven
// through WebKitWebDriver under Xvfb) signed in to the large church, beside a
// bare WebKitGTK window showing a static page (build/bin/pennaroy-bench-bare-window)
// measured on the same kind of display in the same run. Prints, for each
// process and in all, the proportional (Pss) and resident (Rss) memory now
// and each process's resident peak (VmHWM).
//
//   node bench/memory_bench.mjs [--keep DIR]
//
// The church is prepared with build/bin/pennaroy-bench-signin (250,000
// donations, a real Argon2id user). Prints figures only; it checks nothing.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { repoRoot, startApp, startDisplay, removeTree } from '../tests/e2e/harness.mjs';
import { ui } from '../tests/e2e/ui.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const bin = (name) => path.join(repoRoot, 'build', 'bin', name);
const password = 'correct horse battery staple';

// The memory of one process, in MiB.
function memoryOf(pid) {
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
  const rows = processTree(root).map(memoryOf);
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

const keepIndex = process.argv.indexOf('--keep');
const work = keepIndex > 0 ? process.argv[keepIndex + 1] : fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-memory-'));
fs.mkdirSync(work, { recursive: true });
try {
  // The church: a data home with the large church and a real password.
  execFileSync(bin('pennaroy-bench-signin'), ['--runs', '1', '--keep', work], { stdio: 'inherit' });
  const dataHome = path.join(work, 'scale-1');

  // The floor: a bare WebKitGTK window on a display of its own.
  const display = await startDisplay(1920, 1080);
  const bare = spawn(bin('pennaroy-bench-bare-window'), [], {
    env: { ...process.env, DISPLAY: display.display, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' },
    stdio: 'ignore',
  });
  await sleep(8000);
  const floor = report('bare WebKitGTK window with a static page (floor)', bare.pid);
  bare.kill('SIGTERM');
  await display.stop();

  // The program, signed in through its sign-in screen.
  const app = await startApp({ dataHome, keepFiles: false });
  try {
    const page = ui(app.driver);
    await page.fill('#login-username', 'ada');
    await page.fill('#login-password', password);
    const started = Date.now();
    await page.click('#login-form button[type="submit"]');
    await app.driver.wait(
      async () => (await app.driver.executeScript('return !document.querySelector("#login-form")')) === true,
      180000,
      'the sign-in did not finish',
    );
    console.log(`\nsigned in to the large church in ${Date.now() - started} ms (screen shown)`);
    await sleep(5000);
    const program = report('Pennaroy signed in to the large church', findProgram('pennaroy-webdriver', dataHome));
    console.log(
      `\nproportional memory: ${program.pss.toFixed(0)} MiB = ${(program.pss / floor.pss).toFixed(2)}x the bare window's ` +
        `${floor.pss.toFixed(0)} MiB (goal: at most 2.50x); largest peak of one process ${program.peak.toFixed(0)} MiB (goal: at most 1024)`,
    );
  } finally {
    await app.stop();
  }
} finally {
  if (keepIndex < 0) removeTree(work);
}
