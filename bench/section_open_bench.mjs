// Section benchmark: how long each section of the window takes to open at the
// large church, beside the Help page (a page of fixed text: the floor),
// opened in the same rounds of the same run.
//
//   node bench/section_open_bench.mjs [--rounds N] [--keep DIR] [--compare-gl]    (default 5; window build)
//
// With --compare-gl the same rounds are then run again in a window drawn
// through GL (the engine's default, which the program drew with before).
//
// The church is prepared with build/bin/pennaroy-bench-signin (250,000
// donations, a real Argon2id user) and signed in through the real window
// (build/bin/pennaroy-webdriver under Xvfb). Each round opens every section
// in the sidebar's order by clicking its button in the page; an opening is
// timed in the page, from the click to the first frame after the section's
// page is in the document (its first drawing painted). The first round
// includes fetching each page's code (but for the last section's, opened
// once before the rounds), as the first opening in a session does. Prints
// the median of the rounds and every opening; checks nothing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { repoRoot, startApp, removeTree } from '../tests/e2e/harness.mjs';
import { ui } from '../tests/e2e/ui.mjs';
import { openSection, sectionNames } from './window_steps.mjs';

const bin = (name) => path.join(repoRoot, 'build', 'bin', name);
const password = 'correct horse battery staple';
const option = (name, fallback) => {
  const index = process.argv.indexOf(name);
  return index > 0 ? process.argv[index + 1] : fallback;
};
const rounds = Number(option('--rounds', 5));
const kept = option('--keep', null);
const compareGl = process.argv.includes('--compare-gl');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const work = kept ?? fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-sections-'));
fs.mkdirSync(work, { recursive: true });
try {
  execFileSync(bin('pennaroy-bench-signin'), ['--runs', '1', '--keep', work], { stdio: 'inherit' });
  const dataHome = path.join(work, 'scale-1');
  for (const drawThroughGl of compareGl ? [false, true] : [false]) {
    const app = await startApp({ dataHome, keepFiles: false, drawThroughGl });
    try {
      const page = ui(app.driver);
      await page.fill('#login-username', 'ada');
      await page.fill('#login-password', password);
      await page.click('#login-form button[type="submit"]');
      await app.driver.wait(
        async () => (await app.driver.executeScript('return !document.querySelector("#login-form")')) === true,
        180000,
        'the sign-in did not finish',
      );
      await new Promise((r) => setTimeout(r, 3000));
      const sections = await sectionNames(app.driver);
      await app.driver.manage().setTimeouts({ script: 120000 });
      // Start from the last section, so the first timed opening changes the section.
      await openSection(app.driver, sections.length - 1);
      const times = new Map(sections.map((s) => [s, []]));
      for (let round = 0; round < rounds; round++) {
        for (let i = 0; i < sections.length; i++) {
          times.get(sections[i]).push(await openSection(app.driver, i));
        }
      }
      const floor = median(times.get('Help'));
      console.log(`\nopening each section at the large church, drawn ${drawThroughGl ? 'through GL' : 'by the processor'}, median of ${rounds} (the first with the page's code fetched):`);
      console.log(`  ${'section'.padEnd(20)} ${'median ms'.padStart(10)} ${'x Help'.padStart(7)}   every opening, ms`);
      for (const [section, list] of times) {
        const m = median(list);
        console.log(
          `  ${section.padEnd(20)} ${m.toFixed(1).padStart(10)} ${(m / floor).toFixed(2).padStart(7)}   ${list.map((t) => t.toFixed(0)).join(' ')}`,
        );
      }
      const slowest = [...times].map(([s, list]) => [s, median(list)]).sort((a, b) => b[1] - a[1])[0];
      console.log(`\nslowest: ${slowest[0]} ${slowest[1].toFixed(0)} ms (goal: every section at most 300 ms); Help (floor) ${floor.toFixed(0)} ms`);
    } finally {
      await app.stop();
    }
  }
} finally {
  if (!kept) removeTree(work);
}
