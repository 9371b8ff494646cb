// Reading a printed PDF as a person checks a printout: the text of each page
// (laid out, one printed line per text line, with Debian's poppler-utils), the
// words' positions on the sheet, and the pages as PNG images to look at.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { screenshotDir } from '../ui.mjs';

const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });

/** The number of pages of a PDF file. */
export function pageCount(file) {
  const match = /^Pages:\s+(\d+)$/m.exec(run('pdfinfo', [file]));
  if (!match) throw new Error(`pdfinfo could not read ${file}`);
  return Number(match[1]);
}

/** The text of every page, in order: each page a list of its printed lines, trimmed, blank lines left out. */
export function pageLines(file) {
  const pages = [];
  for (let n = 1, count = pageCount(file); n <= count; n += 1) {
    const text = run('pdftotext', ['-layout', '-f', String(n), '-l', String(n), file, '-']);
    // NFKC undoes the ligatures the PDF's text holds ("ﬁ" for "fi").
    pages.push(text.normalize('NFKC').split('\n').map((line) => line.trim()).filter((line) => line !== ''));
  }
  return pages;
}

const attribute = (tag, name) => Number(new RegExp(`${name}="([-0-9.]+)"`).exec(tag)[1]);

/** Every word of every page with its box in points: {page, text, xMin, xMax, yMin, yMax}, and each page's size. */
export function pageWords(file) {
  const html = run('pdftotext', ['-bbox', file, '-']);
  const sizes = [];
  const words = [];
  for (const part of html.split('<page ').slice(1)) {
    const page = sizes.length + 1;
    sizes.push({ width: attribute(part, 'width'), height: attribute(part, 'height') });
    for (const match of part.matchAll(/<word ([^>]*)>([^<]*)<\/word>/g)) {
      words.push({
        page,
        text: match[2].normalize('NFKC'),
        xMin: attribute(match[1], 'xMin'),
        xMax: attribute(match[1], 'xMax'),
        yMin: attribute(match[1], 'yMin'),
        yMax: attribute(match[1], 'yMax'),
      });
    }
  }
  return { sizes, words };
}

/** Turns the pages into PNG images `<prefix>-<n>.png` in `dir` and answers their paths. */
export function pageImages(file, dir, prefix) {
  fs.mkdirSync(dir, { recursive: true });
  for (const old of fs.readdirSync(dir)) {
    if (old.startsWith(`${prefix}-`) && old.endsWith('.png')) fs.rmSync(path.join(dir, old));
  }
  run('pdftoppm', ['-png', '-r', '60', file, path.join(dir, prefix)]);
  return fs
    .readdirSync(dir)
    .filter((name) => name.startsWith(`${prefix}-`) && name.endsWith('.png'))
    .sort()
    .map((name) => path.join(dir, name));
}

/**
 * Waits until the test build's print-to-PDF has written `app.printedPdf` whole (its size steady
 * over two polls and its end marker written: the print runs on after the page's call returns),
 * moves it beside the screenshots as `<name>.pdf` so the next print starts from no file, and
 * answers that path.
 */
export async function keepPrintedPdf(app, driver, name, timeoutMs = 30000) {
  let size = -1;
  await driver.wait(
    async () => {
      if (!fs.existsSync(app.printedPdf)) return false;
      const now = fs.statSync(app.printedPdf).size;
      const done = now > 0 && now === size;
      size = now;
      return done && fs.readFileSync(app.printedPdf).includes('%%EOF');
    },
    timeoutMs,
    `no PDF was printed for ${name}`,
  );
  fs.mkdirSync(screenshotDir, { recursive: true });
  const kept = path.join(screenshotDir, `${name}.pdf`);
  fs.copyFileSync(app.printedPdf, kept);
  fs.rmSync(app.printedPdf);
  return kept;
}
