// Starts the real window for an end-to-end test: a private Xvfb display, a
// WebKitWebDriver pointed at build/bin/pennaroy-webdriver, and a fresh data
// home, so every test begins on a first run.
//
//   const app = await startApp();            // or startApp({ dialogAnswers: ['/x.png', null] })
//   await app.invoke('is_configured');       // {ok: value} or {error: text} from the bridge
//   await app.stop();
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, until, By } from 'selenium-webdriver';
// Installs the look-ups' retry of a transient WebKitWebDriver error.
import './lookups.mjs';

export { By, until };

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const webdriverBinary =
  process.env.PENNAROY_WEBDRIVER_BIN ?? path.join(repoRoot, 'build', 'bin', 'pennaroy-webdriver');
export const appIdentifier = 'org.pennaroy.bookkeeping';
export const pageOrigin = 'pennaroy://app';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The confirmation prompts of each running app, answered through the test
// build's stand-in (two files in the app's temporary folder).
const promptsByDriver = new WeakMap();

/**
 * Waits for the window's next confirmation prompt, answers it (OK when `ok`)
 * and answers what the window asked: {title, message, buttons: [cancel, ok],
 * default}. Returns once the prompt is closed, so the next WebDriver command
 * meets no open prompt.
 */
export async function answerPrompt(driver, ok, timeoutMs = 15000) {
  const prompts = promptsByDriver.get(driver);
  if (!prompts) throw new Error('this driver was not started by startApp');
  const readLog = () => (fs.existsSync(prompts.log) ? fs.readFileSync(prompts.log, 'utf8').split('\n').filter(Boolean) : []);
  const deadline = Date.now() + timeoutMs;
  let asked;
  while ((asked = readLog()).length <= prompts.answered) {
    if (Date.now() > deadline) throw new Error('no confirmation prompt');
    await sleep(50);
  }
  const prompt = JSON.parse(asked[prompts.answered]);
  prompts.answered += 1;
  fs.writeFileSync(prompts.answers, ok ? 'ok\n' : 'cancel\n');
  while (fs.readFileSync(prompts.answers, 'utf8') !== '') {
    if (Date.now() > deadline) throw new Error('the confirmation prompt was never answered');
    await sleep(50);
  }
  return prompt;
}

// The pid of the running program's web process: the program is the child of
// WebKitWebDriver (which the harness started), and its page runs in its own
// child process.
export function webProcessPid(app) {
  const children = (pid) =>
    fs
      .readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8')
      .split(/\s+/)
      .filter(Boolean)
      .map(Number);
  const nameOf = (pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  for (const program of children(app.driverPid)) {
    for (const child of children(program)) {
      if (nameOf(child).startsWith('WebKitWebProces')) return child;
    }
  }
  throw new Error('no web process found under the program');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and reports it on fd 3. -noreset: by
// default the server resets whenever its last client leaves, and a test's
// short-lived xdotool or import call is often that last client; a program
// connecting during the reset ends with "cannot open display".
function startXvfb(width = 1920, height = 1080) {
  return new Promise((resolve, reject) => {
    const args = ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'];
    const proc = spawn('Xvfb', args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${err}`)), 15000);
    proc.stderr.on('data', (d) => (err += d));
    proc.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) {
        clearTimeout(timer);
        resolve({ proc, display: `:${out.trim()}` });
      }
    });
    proc.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited (${code}): ${err}`));
    });
  });
}

async function waitForDriver(port, proc, logs) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (proc.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${logs()}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port}: ${logs()}`);
}

// Removes a test's temporary folder; a helper process that is still writing
// its caches there must not fail the test.
export function removeTree(dir) {
  try {
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (e) {
    console.warn(`could not remove ${dir}: ${e.message}`);
  }
}

// The ids of the processes below `pid` (its children, theirs, ...), read
// from /proc: the window WebKitWebDriver started and the window's web,
// network and GPU processes.
function descendants(pid) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // The command name may hold spaces and parentheses: the fields that
    // follow it (state, parent id) start after its last ')'.
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const found = [];
  const queue = [pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

// A process that has ended and only waits to be reaped writes nothing more.
function running(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

// Waits until every one of `pids` has ended (they end with the driver's
// session); one still running after `ms` is killed. Until then a web
// process may still be writing its caches into the test's folder, which
// could then not be removed.
async function waitForExit(pids, ms = 10000) {
  const deadline = Date.now() + ms;
  while (pids.some(running) && Date.now() < deadline) await sleep(100);
  for (const pid of pids.filter(running)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  const killDeadline = Date.now() + 3000;
  while (pids.some(running) && Date.now() < killDeadline) await sleep(50);
}

// A private virtual display on its own, for tests that run a program directly.
export async function startDisplay(width = 1920, height = 1080) {
  const xvfb = await startXvfb(width, height);
  return { display: xvfb.display, stop: () => killProcess(xvfb.proc) };
}

function killProcess(proc) {
  return new Promise((resolve) => {
    if (!proc || proc.exitCode !== null || proc.signalCode !== null) return resolve();
    const timer = setTimeout(() => {
      try {
        proc.kill('SIGKILL');
      } catch {
        // already gone
      }
    }, 3000);
    proc.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    proc.kill('SIGTERM');
  });
}

// Runs a shell tool on the test's display and answers its standard output.
// `quiet` drops its error output, for probes of windows that may close while
// the tool reads them (an X "BadWindow" error then is the race being waited
// on, not a fault; the tool still fails, and the caller tries again).
export function onDisplay(display, cmd, args, { quiet = false } = {}) {
  return execFileSync(cmd, args, {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
    ...(quiet ? { stdio: ['ignore', 'pipe', 'ignore'] } : {}),
  });
}

// The ids of the visible windows on `display` whose name matches `name` (a
// regular expression, as xdotool takes it), of the process `pid` if given;
// none when xdotool finds none (it then exits non-zero).
export function visibleWindows(display, name, pid) {
  const args = ['search', '--onlyvisible', ...(pid === undefined ? [] : ['--pid', String(pid)]), '--name', name];
  try {
    return onDisplay(display, 'xdotool', args, { quiet: true }).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

/**
 * Waits until `find()` answers a window (anything but '', null or
 * undefined) and answers it. The wait is bounded by time, not by a count of
 * tries (on a loaded machine each try may take long), and it ends at once
 * when the program it waits for has ended. `program`:
 *  - ended(): the program's end (its exit status or signal), or null while it runs;
 *  - output(): its error output (or a promise of it), put in the failure
 *    message either way.
 * `what` names the window in that message.
 */
export async function waitForWindow(find, { what, program, timeoutMs = 60000, everyMs = 100 }) {
  const started = Date.now();
  for (;;) {
    let found;
    try {
      found = await find();
    } catch {
      found = undefined; // not there yet (a window may vanish while it is read)
    }
    if (found !== undefined && found !== null && found !== '') return found;
    const ended = program?.ended();
    const waited = ((Date.now() - started) / 1000).toFixed(1);
    if (ended !== undefined && ended !== null) {
      const output = await program.output();
      throw new Error(`${what}: the program ended (${ended}) after ${waited} s, before it appeared; error output:\n${output}`);
    }
    if (Date.now() - started > timeoutMs) {
      throw new Error(`${what}: did not appear within ${waited} s; error output:\n${(await program?.output()) ?? ''}`);
    }
    await sleep(everyMs);
  }
}

// Waits until no visible window named `name` is left on `display`, for at
// most `timeoutMs`; answers whether none is.
export async function windowsGone(display, name, timeoutMs = 15000) {
  for (const until = Date.now() + timeoutMs; ; await sleep(200)) {
    if (visibleWindows(display, name).length === 0) return true;
    if (Date.now() > until) return false;
  }
}

/**
 * Starts `binary` as a child with `env` and keeps its error output: answers
 * {child, program, exited, stderr}: `program` is what waitForWindow takes,
 * `exited` a promise of the exit status (or the signal that ended it), and
 * stderr() its error output (once it has ended, all of it).
 */
export function startProgram(binary, env) {
  const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  // Its error output is whole only once the pipe has closed, a little after
  // the exit (never, should a process it started keep the pipe open).
  const closed = new Promise((resolve) => child.on('close', resolve));
  // Once it has ended, all of its error output.
  const output = async (waitMs = 3000) => {
    if (child.exitCode !== null || child.signalCode !== null) await Promise.race([closed, sleep(waitMs)]);
    return stderr;
  };
  const program = { ended: () => child.exitCode ?? child.signalCode, output };
  return { child, program, exited, stderr: output };
}

/**
 * Starts the program. Options:
 *  - dialogAnswers: answers for the native file dialogs, in order; a path or
 *    null for a cancelled dialog. Without them the real GTK dialogs open.
 *  - dataHome: an existing XDG data home to reuse (default: a fresh one).
 *  - printToPdf: a print writes the PDF file app.printedPdf (US Letter, landscape)
 *    instead of calling the page's print function.
 *  - screen: [width, height] of the virtual screen (default 1920x1080).
 *  - timeZone: the program's time zone (TZ), e.g. "America/Chicago" (default: the machine's).
 *  - realPrompts: the window's own confirmation dialog opens (no stand-in).
 *  - commandTimes: the test build writes each command's core time and answer
 *    size to app.commandTimes, one JSON line each (for the window benchmark).
 *  - answerByScriptBytes: command answers larger than this many bytes are
 *    handed to the page apart from the reply, as a large church's are (0: all).
 *  - withoutPageExtension: the page's process runs without the page extension,
 *    so those answers take the slower road that stands in for it.
 *  - drawThroughGl: the page is drawn through GL (the engine's default)
 *    instead of by the processor as the program draws it; for benchmarks.
 */
export async function startApp(options = {}) {
  if (!fs.existsSync(webdriverBinary)) {
    throw new Error(`${webdriverBinary} is missing: build the program first (make build)`);
  }
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-e2e-'));
  const dataHome = options.dataHome ?? path.join(tmp, 'data');
  const home = path.join(tmp, 'home');
  const runtimeDir = path.join(tmp, 'run');
  const downloads = path.join(home, 'Downloads');
  for (const dir of [dataHome, home, runtimeDir, downloads, path.join(tmp, 'config'), path.join(tmp, 'cache')]) {
    fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  }
  const dialogFile = path.join(tmp, 'dialog-answers.txt');
  const prompts = { log: path.join(tmp, 'prompts.log'), answers: path.join(tmp, 'prompt-answers.txt'), answered: 0 };
  fs.writeFileSync(prompts.answers, '');
  if (options.dialogAnswers) {
    fs.writeFileSync(dialogFile, options.dialogAnswers.map((a) => (a === null ? '<cancel>' : a)).join('\n') + '\n');
  }

  const [width, height] = options.screen ?? [1920, 1080];
  const xvfb = await startXvfb(width, height);
  const port = await freePort();
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    DISPLAY: xvfb.display,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: path.join(tmp, 'config'),
    XDG_CACHE_HOME: path.join(tmp, 'cache'),
    XDG_RUNTIME_DIR: runtimeDir,
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
    // With timeZone the program (and its page) runs in that zone, as TZ names it.
    ...(options.timeZone ? { TZ: options.timeZone } : {}),
    ...(options.dialogAnswers ? { PENNAROY_TEST_DIALOG_ANSWERS: dialogFile } : {}),
    ...(options.commandTimes ? { PENNAROY_TEST_COMMAND_TIMES: path.join(tmp, 'command-times.jsonl') } : {}),
    // The confirmation prompts are answered through answerPrompt() (with
    // realPrompts, the window's own dialog opens instead).
    ...(options.realPrompts ? {} : { PENNAROY_TEST_PROMPT_LOG: prompts.log, PENNAROY_TEST_PROMPT_ANSWERS: prompts.answers }),
    // With printToPdf a print writes this PDF instead of calling the page's print function.
    ...(options.printToPdf ? { PENNAROY_TEST_PRINT_TO: path.join(tmp, 'printed.pdf') } : {}),
    // With answerByScriptBytes, answers larger than that many bytes are handed over apart from the reply.
    ...(options.answerByScriptBytes !== undefined
      ? { PENNAROY_TEST_ANSWER_BY_SCRIPT_BYTES: String(options.answerByScriptBytes) }
      : {}),
    ...(options.withoutPageExtension ? { PENNAROY_TEST_NO_PAGE_EXTENSION: '1' } : {}),
    ...(options.drawThroughGl ? { PENNAROY_TEST_DRAW_THROUGH_GL: '1' } : {}),
  };
  let driverLog = '';
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  driverProc.stdout.on('data', (d) => (driverLog += d));
  driverProc.stderr.on('data', (d) => (driverLog += d));

  const app = {
    tmp,
    dataHome,
    dataDir: path.join(dataHome, appIdentifier),
    downloads,
    printedPdf: path.join(tmp, 'printed.pdf'),
    commandTimes: path.join(tmp, 'command-times.jsonl'),
    display: xvfb.display,
    driverPid: driverProc.pid,
    driver: null,
    logs: () => driverLog,
    // Once a session has started: how the program ended (WebKitWebDriver
    // started it as its child), or null while it runs.
    ended() {
      if (driverProc.exitCode !== null || driverProc.signalCode !== null) return 'WebKitWebDriver ended';
      try {
        const children = fs.readFileSync(`/proc/${driverProc.pid}/task/${driverProc.pid}/children`, 'utf8').trim();
        return children.split(/\s+/).filter(Boolean).some(running) ? null : 'the program is no longer running';
      } catch {
        return 'WebKitWebDriver ended';
      }
    },
    async stop() {
      // Listed before anything ends: once their parent is gone they are no
      // longer found below the driver.
      const windowProcesses = driverProc.pid ? descendants(driverProc.pid) : [];
      if (app.driver) {
        try {
          await app.driver.quit();
        } catch {
          // the program may already have ended
        }
      }
      await killProcess(driverProc);
      await killProcess(xvfb.proc);
      await waitForExit(windowProcesses);
      if (!options.keepFiles) removeTree(tmp);
    },
    // Calls a command through the window's bridge, as the page's invoke() does.
    // Answers the reply (which the window sends as JSON text, or for a large
    // answer as {answerIn} naming the key it handed the value over under)
    // parsed: {ok: value} or {error: text}.
    invoke(cmd, args = {}) {
      return app.driver.executeAsyncScript(
        `const [cmd, args, done] = arguments;
         window.webkit.messageHandlers.pennaroy.postMessage({cmd, args})
           .then(async (r) => {
             let reply = typeof r === 'string' ? JSON.parse(r) : r;
             if (reply && typeof reply.answerIn === 'string') reply = await window.__pennaroyAnswers.take(reply.answerIn);
             done(reply);
           })
           .catch((e) => done({thrown: String(e && e.message || e)}));`,
        cmd,
        args,
      );
    },
    // Calls one of the window's shell facilities (file dialogs, downloads folder, path joining).
    shell(op, args = {}) {
      return app.driver.executeAsyncScript(
        `const [op, args, done] = arguments;
         window.webkit.messageHandlers.pennaroyShell.postMessage({op, args})
           .then((r) => done(r), (e) => done({thrown: String(e && e.message || e)}));`,
        op,
        args,
      );
    },
    // The X window of the program (the visible top-level titled "Pennaroy").
    windowId() {
      const ids = onDisplay(xvfb.display, 'xdotool', ['search', '--onlyvisible', '--name', '^Pennaroy$'])
        .split('\n')
        .filter(Boolean);
      return ids[0];
    },
    // Sets the window's inner size (no window manager runs on the test display,
    // so the outer size is the inner size) and waits until the page sees it.
    async resize(width, height) {
      onDisplay(xvfb.display, 'xdotool', ['windowsize', app.windowId(), String(width), String(height)]);
      await app.driver.wait(
        async () =>
          (await app.driver.executeScript('return [innerWidth, innerHeight]')).join('x') === `${width}x${height}`,
        10000,
        `the page never saw ${width} x ${height}`,
      );
    },
    screenshot(file) {
      onDisplay(xvfb.display, 'import', ['-window', 'root', file]);
      return file;
    },
  };

  try {
    await waitForDriver(port, driverProc, () => driverLog);
    app.driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'pennaroy-webdriver',
        'webkitgtk:browserOptions': { binary: webdriverBinary, args: [] },
      })
      .build();
    promptsByDriver.set(app.driver, prompts);
    await app.driver.wait(
      async () =>
        (await app.driver.executeScript(
          'return document.readyState === "complete" && location.href.startsWith("pennaroy://app/")',
        )) === true,
      20000,
      'the page did not load from the private scheme',
    );
  } catch (e) {
    await app.stop();
    throw new Error(`${e.message}\n--- WebKitWebDriver output ---\n${driverLog}`);
  }
  return app;
}
