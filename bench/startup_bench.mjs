// Start-up benchmark: the window's first paint beside a bare WebKitGTK
// window's (build/bin/pennaroy-bench-bare-window), started in turn on
// displays of their own in the same run, and the script the program loads
// before its first paint and before its sign-in screen.
//
//   node bench/startup_bench.mjs [--runs N] [--compare-gl]     (default 9; window build)
//
// With --compare-gl each run also starts the program drawn through GL (the
// engine's default, which the program drew with before), printed beside.
//
// Each start is timed from the process's start (its start time in /proc) to
// the page's first contentful paint (its performance timeline); the time
// from the page's navigation to that paint is printed beside it. Both are
// started the same way: by WebKitWebDriver, in an automation session (the
// program as build/bin/pennaroy-webdriver on a church that is set up, so its
// first screens are the loading card, then sign-in). Started directly, the
// bare window was spared the session's own work (some 50 ms of its web
// process's after the page's navigation, more before it) that the program
// bore. Prints figures only; it checks nothing.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { repoRoot, startApp, startDisplay, removeTree } from '../tests/e2e/harness.mjs';
import { Builder } from '../tests/e2e/node_modules/selenium-webdriver/index.js';
import { preparedDataHome } from '../tests/e2e/prepared.mjs';

const runsIndex = process.argv.indexOf('--runs');
const runs = runsIndex > 0 ? Number(process.argv[runsIndex + 1]) : 9;
const bin = (name) => path.join(repoRoot, 'build', 'bin', name);
const compareGl = process.argv.includes('--compare-gl');

// When a process started, in milliseconds since the epoch (to 10 ms: the
// clock ticks of /proc), from its start in ticks after boot.
function startedAt(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const uptime = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const bootedAt = Date.now() - uptime * 1000;
  return bootedAt + ticks * 10;
}

// The processes given a data folder (a window and its web and network
// processes), with their (shortened) command names.
function processesOn(dataHome) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const env = fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (!env.includes(`XDG_DATA_HOME=${dataHome}`)) continue;
      found.push({ pid: Number(entry), comm: fs.readFileSync(`/proc/${entry}/comm`, 'utf8').trim() });
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

function windowPid(comm, dataHome) {
  const found = processesOn(dataHome).find((p) => p.comm === comm);
  if (!found) throw new Error(`no ${comm} runs on ${dataHome}`);
  return found.pid;
}

// Waits until a window and its web and network processes have ended (then
// ends what is left): the next start is timed, and a web process still
// winding down beside it made it some 100 ms slower.
async function allEnded(dataHome) {
  for (const until = Date.now() + 10000; Date.now() < until; ) {
    if (processesOn(dataHome).length === 0) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  for (const { pid } of processesOn(dataHome)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port) {
  for (const until = Date.now() + 15000; Date.now() < until; ) {
    try {
      if ((await fetch(`http://127.0.0.1:${port}/status`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('WebKitWebDriver did not answer');
}

// The bare window, started by WebKitWebDriver as the program's test build is.
async function bareStart() {
  const display = await startDisplay(1920, 1080);
  const cache = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-bare-'));
  const port = await freePort();
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      DISPLAY: display.display,
      HOME: cache,
      NO_AT_BRIDGE: '1',
      GTK_A11Y: 'none',
      XDG_CACHE_HOME: cache,
      XDG_DATA_HOME: cache,
      XDG_CONFIG_HOME: cache,
    },
    stdio: 'ignore',
  });
  let driver = null;
  try {
    await waitForDriver(port);
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'pennaroy-bench-bare-window',
        'webkitgtk:browserOptions': { binary: bin('pennaroy-bench-bare-window'), args: ['--automation'] },
      })
      .build();
    const started = startedAt(windowPid('pennaroy-bench-', cache));
    const paint = await driver.executeAsyncScript(firstPaintScript);
    return { total: paint.at - started, sincePage: paint.sincePage };
  } finally {
    try {
      await driver?.quit();
    } catch {
      // the window may already have ended
    }
    await new Promise((resolve) => {
      if (driverProc.exitCode !== null) return resolve();
      driverProc.once('exit', resolve);
      driverProc.kill('SIGTERM');
    });
    await allEnded(cache);
    await display.stop();
    removeTree(cache);
  }
}

// The page's first contentful paint: since the epoch and since its navigation.
const firstPaintScript = `
  const done = arguments[0];
  const look = () => {
    const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
    if (paint) done({ at: performance.timeOrigin + paint.startTime, sincePage: paint.startTime });
    else setTimeout(look, 10);
  };
  look();`;

// The script the page loads before its first paint: its first script and,
// over and over, the files that one imports statically; then what it imports
// dynamically once the card is painted (the application's module), what that
// imports dynamically in turn (the frame, before the sign-in screen), and
// their static imports. The pages, imported dynamically by the frame when
// their section is first opened, are left out. Sizes as served. (The web
// view's resource timeline does not list files of the program's own scheme,
// so the graph is read from the files.)
const scriptsScript = `
  const done = arguments[0];
  (async () => {
    const html = await (await fetch('/index.html')).text();
    const first = new DOMParser().parseFromString(html, 'text/html').querySelector('script[src]').getAttribute('src');
    const seen = new Map();
    const visit = async (file, dynamicLevels) => {
      if (seen.has(file)) return;
      const bytes = await (await fetch(file)).arrayBuffer();
      seen.set(file, bytes.byteLength);
      const text = new TextDecoder().decode(bytes);
      for (const [, name] of text.matchAll(/import(?:[^"'()]*?from)?\\s*["']\\.\\/([^"']+\\.js)["']/g)) {
        await visit(new URL(name, location.origin + file).pathname, 0);
      }
      if (dynamicLevels === 0) return;
      for (const [, name] of text.matchAll(/import\\(\\s*["']\\.\\/([^"']+\\.js)["']\\s*\\)/g)) {
        await visit(new URL(name, location.origin + file).pathname, dynamicLevels - 1);
      }
    };
    await visit(first, 0);
    const beforePaint = [...seen];
    seen.delete(first);
    await visit(first, 2);
    return { beforePaint, beforeSignIn: [...seen] };
  })().then(done, (e) => done(String(e)));`;

async function programStart(dataHome, details, drawThroughGl = false) {
  const app = await startApp({ dataHome, drawThroughGl });
  try {
    const started = startedAt(windowPid('pennaroy-webdri', dataHome));
    const paint = await app.driver.executeAsyncScript(firstPaintScript);
    if (details) {
      await app.driver.wait(
        async () => (await app.driver.executeScript('return !!document.querySelector("#login-form")')) === true,
        60000,
        'the sign-in screen did not show',
      );
      details.scripts = await app.driver.executeAsyncScript(scriptsScript);
    }
    return { total: paint.at - started, sincePage: paint.sincePage };
  } finally {
    await app.stop();
    await allEnded(dataHome);
  }
}

const home = await preparedDataHome('englishChurch');
try {
  const bare = [];
  const program = [];
  const throughGl = [];
  const details = {};
  for (let run = 0; run < runs; run++) {
    bare.push(await bareStart());
    program.push(await programStart(home.path, run === 0 ? details : null));
    if (compareGl) throughGl.push(await programStart(home.path, null, true));
    const last = (list) => list[list.length - 1];
    console.log(
      `run ${run + 1}: bare window ${last(bare).total.toFixed(0)} ms (${last(bare).sincePage.toFixed(0)} ms after its page's navigation), ` +
        `program ${last(program).total.toFixed(0)} ms (${last(program).sincePage.toFixed(0)} ms after its page's navigation)` +
        (compareGl ? `, drawn through GL ${last(throughGl).total.toFixed(0)} ms` : ''),
    );
  }
  const bareMedian = median(bare.map((r) => r.total));
  const programMedian = median(program.map((r) => r.total));
  console.log(`\nfirst paint, process start to first contentful paint, median of ${runs}:`);
  console.log(
    `  bare WebKitGTK window (floor) ${bareMedian.toFixed(0)} ms; ` +
      `${median(bare.map((r) => r.sincePage)).toFixed(0)} ms of it after the page's navigation`,
  );
  console.log(
    `  Pennaroy (the loading card)    ${programMedian.toFixed(0)} ms = ${(programMedian / bareMedian).toFixed(2)}x the floor (goal: at most 1.05x); ` +
      `${median(program.map((r) => r.sincePage)).toFixed(0)} ms of it after the page's navigation`,
  );
  if (compareGl) {
    const glMedian = median(throughGl.map((r) => r.total));
    console.log(
      `  Pennaroy drawn through GL     ${glMedian.toFixed(0)} ms = ${(glMedian / bareMedian).toFixed(2)}x the floor; ` +
        `${median(throughGl.map((r) => r.sincePage)).toFixed(0)} ms of it after the page's navigation`,
    );
  }
  if (details.scripts?.beforePaint) {
    const sum = (list) => list.reduce((total, [, bytes]) => total + bytes, 0);
    const { beforePaint, beforeSignIn } = details.scripts;
    console.log(`\nscript loaded before the first paint (the loading card): ${sum(beforePaint)} bytes (goal: at most 204,800)`);
    for (const [name, bytes] of beforePaint) console.log(`  ${name} ${bytes}`);
    console.log(`script loaded before the sign-in screen: ${sum(beforeSignIn)} bytes`);
    for (const [name, bytes] of beforeSignIn.slice(beforePaint.length)) console.log(`  ${name} ${bytes}`);
  } else {
    console.log(`\nscripts: ${details.scripts}`);
  }
} finally {
  home.remove();
}
