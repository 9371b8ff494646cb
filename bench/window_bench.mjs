// Window benchmark: a sign-in and donation saves at the large church in the
// real window (build/bin/pennaroy-webdriver through WebKitWebDriver under
// Xvfb), each from the click to the screen that shows its result, taken
// apart with the page's own timestamps:
//   core      the core's time for the command (reported by the test build)
//   transfer  from the core's answer to its value in the page; with the page
//             extension the answer arrives parsed, so this holds its parse
//   parse     JSON.parse of the answer's text in the page (the slower road
//             only: 0 when the extension parsed it)
//   draw      from the parsed answer to the frame that shows the result
// beside its floor measured in the same run: the core's time plus JSON.parse
// of the same answer's text in the page (medians).
//
//   node bench/window_bench.mjs [--saves N] [--scale N] [--keep DIR] [--compare-gl]
//
// With --compare-gl the same session is then run again in a window drawn
// through GL (the engine's default, which the program drew with before).
//
// The church is prepared with build/bin/pennaroy-bench-signin (250,000
// donations times --scale, default 1; a real Argon2id user), once per scale
// and --keep folder. Prints figures only; it checks nothing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, removeTree } from '../tests/e2e/harness.mjs';
import { bin, donationEntry, median, option, password, signIn } from './window_steps.mjs';

const saves = Number(option('--saves', '5'));
const keep = option('--keep', null);
const scale = Math.min(Math.max(Math.trunc(Number(option('--scale', '1'))) || 1, 1), 16);
const compareGl = process.argv.includes('--compare-gl');

// The page's marks of the last call of `cmd` (see frontend/invoke.ts).
function marks(driver, cmd) {
  return driver.executeScript(
    `const at = (step) => { const m = performance.getEntriesByName(arguments[0] + ':' + step, 'mark'); return m.length ? m[m.length - 1].startTime : null; };
     return { sent: at('sent'), replied: at('replied'), read: at('read'), parsed: at('parsed') };`,
    cmd,
  );
}

function coreTimeOf(app, cmd) {
  const lines = fs.readFileSync(app.commandTimes, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  const last = lines.filter((l) => l.cmd === cmd).at(-1);
  return last;
}

// JSON.parse of a command's answer text in the page: the command is called
// through the bridge as the page calls it, its value written back as text
// (JSON.stringify writes the same text but for the \u escapes of non-ASCII
// characters), and parsed three times; answers the median in ms.
function parseFloor(driver, cmd, args) {
  return driver.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     (async () => {
       let reply = await window.webkit.messageHandlers.pennaroy.postMessage({ cmd, args });
       let text = typeof reply === 'string' ? reply : JSON.stringify(reply);
       const parsed = JSON.parse(text);
       if (parsed && typeof parsed.answerIn === 'string') text = JSON.stringify(await window.__pennaroyAnswers.take(parsed.answerIn));
       const times = [];
       for (let i = 0; i < 3; i++) {
         const start = performance.now();
         JSON.parse(text);
         times.push(performance.now() - start);
       }
       times.sort((a, b) => a - b);
       done({ ms: times[1], bytes: text.length });
     })().catch((e) => done({ failed: String(e) }));`,
    cmd,
    args,
  );
}

function line(label, run) {
  const f = (x) => (x === null || x === undefined ? '-' : x.toFixed(0)).padStart(9);
  console.log(
    `  ${label.padEnd(14)} ${f(run.total)} ${f(run.core)} ${f(run.transfer)} ${f(run.parse)} ${f(run.draw)} ${f(run.floor)} ${(run.total / run.floor).toFixed(2).padStart(7)}x`,
  );
}

function header(title) {
  console.log(`\n${title} (ms)`);
  console.log(`  ${''.padEnd(14)} ${'total'.padStart(9)} ${'core'.padStart(9)} ${'transfer'.padStart(9)} ${'parse'.padStart(9)} ${'draw'.padStart(9)} ${'floor'.padStart(9)} ${'ratio'.padStart(8)}`);
}

// Splits one measured command: click to shown, with the page's marks and the core's time.
function split(seen, mark, core, floorParse) {
  const transferEnd = mark.read ?? mark.replied;
  return {
    total: seen.shown - seen.clicked,
    core: core.coreMs,
    transfer: transferEnd - mark.sent - core.coreMs,
    parse: mark.parsed - transferEnd,
    draw: seen.shown - mark.parsed,
    floor: core.coreMs + floorParse,
  };
}

const work = keep ?? fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-window-bench-'));
fs.mkdirSync(work, { recursive: true });
try {
  const dataHome = path.join(work, `scale-${scale}`);
  if (!fs.existsSync(dataHome)) {
    execFileSync(bin('pennaroy-bench-signin'), ['--runs', '1', '--scale', String(scale), '--keep', work], { stdio: 'inherit' });
  }
  for (const drawThroughGl of compareGl ? [false, true] : [false]) {
    console.log(`\nthe page drawn ${drawThroughGl ? 'through GL' : 'by the processor'}`);
    const app = await startApp({ dataHome, commandTimes: true, screen: [1920, 1080], drawThroughGl });
    try {
      const driver = app.driver;

      // Sign-in through the sign-in screen.
      const signInSeen = await signIn(app);
      const signInMarks = await marks(driver, 'login');
      const signInCore = coreTimeOf(app, 'login');
      const signInFloor = await parseFloor(driver, 'login', { input: { username: 'ada', password } });
      if (signInFloor.failed) throw new Error(signInFloor.failed);
      // Donation saves on the Donations page.
      const entry = await donationEntry(app);
      const saveRuns = [];
      for (let i = 0; i < saves; i++) {
        const seen = await entry.save(`bench-${Date.now()}-${i}`);
        const mark = await marks(driver, 'create_donation');
        const core = coreTimeOf(app, 'create_donation');
        saveRuns.push({ seen, mark, core });
      }
      // The floor's parse, of a save's answer as the bridge hands it over.
      const lastSave = coreTimeOf(app, 'create_donation');
      const saveFloor = await parseFloor(driver, 'create_donation', {
        ...lastSave.args,
        input: { ...lastSave.args.input, reference: 'bench-floor' },
      });

      const church = `the large church at ${scale}x (${String(250000 * scale).replace(/\B(?=(\d{3})+(?!\d))/g, ',')} donations)`;
      console.log(`\nsaved gifts dated ${entry.giftDate}, the first row of the Donations list`);
      header(`sign-in at ${church}, ${(signInCore.bytes / 1e6).toFixed(1)} MB answer`);
      const signInSplit = split(signInSeen, signInMarks, signInCore, signInFloor.ms);
      line('sign-in', signInSplit);
      console.log(`  floor: core ${signInCore.coreMs.toFixed(0)} ms + JSON.parse ${signInFloor.ms.toFixed(0)} ms in the page; goal: at most 1.30x`);

      if (saveFloor.failed || !saveFloor.ms) {
        console.log(`\n(the save floor's own call failed: ${JSON.stringify(saveFloor)}; the sign-in's parse speed stands in)`);
      }
      const saveParse = saveFloor.ms && !saveFloor.failed ? saveFloor.ms : (signInFloor.ms * saveRuns[0].core.bytes) / signInCore.bytes;
      header(`donation saves at ${church}, ${(saveRuns[0].core.bytes / 1e6).toFixed(1)} MB answer`);
      const splits = saveRuns.map((r) => split(r.seen, r.mark, r.core, saveParse));
      splits.forEach((s, i) => line(`save ${i + 1}`, s));
      const med = Object.fromEntries(Object.keys(splits[0]).map((k) => [k, median(splits.map((s) => s[k]))]));
      line('median', med);
      console.log(`  floor: core + JSON.parse ${saveParse.toFixed(0)} ms in the page; goal: at most 1.30x`);
    } finally {
      await app.stop();
    }
  }
} finally {
  if (!keep) removeTree(work);
}
