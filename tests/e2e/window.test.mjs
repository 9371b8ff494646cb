// The real window under Xvfb: its size and title, the private scheme and its
// policy, navigation limits, the data folder, the command bridge and the
// shell facilities.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  startApp,
  startDisplay,
  startProgram,
  onDisplay,
  removeTree,
  visibleWindows,
  waitForWindow,
  webdriverBinary,
  webProcessPid,
  windowsGone,
  By,
} from './harness.mjs';
import { startPrepared, year } from './prepared.mjs';
import { legalPage, signInPage, signInTo, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { screenshotDir } from './ui.mjs';
import { dashboardPage } from './models/admin.mjs';
import { dialog, donationsPage } from './models/ledger.mjs';

const programBinary = path.join(path.dirname(webdriverBinary), 'pennaroy');
const policy =
  "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: https://asset.localhost";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function mode(p) {
  return fs.statSync(p).mode & 0o777;
}

// Runs a program that is to fail at start-up (the shipped one unless `binary`
// names another) on `env.DISPLAY`: waits for the error dialog, a window of its
// own process, saves a picture of it as `shot`, checks that the program waits
// for it, closes it with the keyboard as a person would, and answers the exit
// status, the error output and the dialog's size.
async function runFailingProgram(env, shot, binary = programBinary) {
  const run = startProgram(binary, { PATH: process.env.PATH, NO_AT_BRIDGE: '1', ...env });
  const { child, exited } = run;
  try {
    // The dialog, not the program's own window (shown at once, then hidden).
    const id = await waitForWindow(
      () =>
        visibleWindows(env.DISPLAY, '^Pennaroy$', child.pid).find((w) =>
          /_NET_WM_WINDOW_TYPE_DIALOG/.test(onDisplay(env.DISPLAY, 'xprop', ['-id', w, '_NET_WM_WINDOW_TYPE'], { quiet: true })),
        ),
      { what: 'the error dialog', program: run.program },
    );
    fs.mkdirSync(screenshotDir, { recursive: true });
    // Once it is drawn: a window not yet viewable cannot be read.
    await waitForWindow(
      () => {
        onDisplay(env.DISPLAY, 'import', ['-window', id, path.join(screenshotDir, `${shot}.png`)]);
        return id;
      },
      { what: 'a picture of the error dialog', program: run.program, timeoutMs: 20000, everyMs: 300 },
    );
    const size = /Width: (\d+)[\s\S]*Height: (\d+)/.exec(onDisplay(env.DISPLAY, 'xwininfo', ['-id', id]));
    await sleep(500);
    assert.equal(child.exitCode, null, 'the program waits while its dialog is open');
    onDisplay(env.DISPLAY, 'xdotool', ['windowfocus', '--sync', id]);
    onDisplay(env.DISPLAY, 'xdotool', ['key', '--window', id, 'Return']);
    const status = await Promise.race([exited, sleep(15000).then(() => 'still running')]);
    return { status, stderr: await run.stderr(), width: Number(size[1]), height: Number(size[2]) };
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
}

// The lines of a program's error output that GLib's logging writes for a
// warning or worse: "(pennaroy:1234): Gtk-WARNING **: 11:02:03.456: ...",
// "(pennaroy:1234): GLib-GObject-CRITICAL **: ..." or, without a domain,
// "** (pennaroy:1234): WARNING **: ...". Its messages ("Gtk-Message: ...")
// and other libraries' own lines are not among them.
const glibWarnings = (stderr) => stderr.split('\n').filter((line) => /\b(?:WARNING|CRITICAL|ERROR) \*\*/.test(line));

function fetchInPage(driver, url) {
  return driver.executeAsyncScript(
    `const [url, done] = arguments;
     fetch(url).then(async (r) => done({status: r.status, csp: r.headers.get('Content-Security-Policy'),
       type: r.headers.get('Content-Type'), length: (await r.arrayBuffer()).byteLength}),
       (e) => done({failed: String(e)}));`,
    url,
  );
}

describe('the window', () => {
  let app;
  before(async () => {
    app = await startApp({ dialogAnswers: ['/tmp/picked/logo.png', null, '/tmp/picked/folder'] });
  });
  after(async () => {
    await app?.stop();
  });

  test('opens titled "Pennaroy" at 1280 x 820, centred, no smaller than 1100 x 720', async () => {
    const id = app.windowId();
    assert.ok(id, 'a visible window titled Pennaroy exists');
    const info = onDisplay(app.display, 'xwininfo', ['-id', id]);
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    assert.equal(num('Width'), 1280);
    assert.equal(num('Height'), 820);
    assert.equal(num('Absolute upper-left X'), (1920 - 1280) / 2);
    assert.equal(num('Absolute upper-left Y'), (1080 - 820) / 2);
    const hints = onDisplay(app.display, 'xprop', ['-id', id, 'WM_NORMAL_HINTS']);
    assert.match(hints, /minimum size: 1100 by 720/);
    assert.doesNotMatch(hints, /maximum size/);
  });

  test('carries the page icon as its window icon, in the sizes a desktop picks from', async () => {
    // Given once the picture is decoded, apart from the window's first showing.
    let sizes = [];
    for (const until = Date.now() + 10000; Date.now() < until && sizes.length === 0; await sleep(100)) {
      const icon = onDisplay(app.display, 'xprop', ['-id', app.windowId(), '_NET_WM_ICON']);
      sizes = [...icon.matchAll(/Icon \((\d+) x (\d+)\)/g)].map(([, w, h]) => `${w}x${h}`);
    }
    assert.deepEqual(sizes, ['16x16', '24x24', '32x32', '48x48', '64x64', '128x128']);
  });

  test('keeps its title whatever the page calls itself', async () => {
    assert.equal(await app.driver.executeScript('return document.title'), 'app');
    await app.driver.executeScript('document.title = "Something else"');
    await sleep(300);
    const name = onDisplay(app.display, 'xdotool', ['getwindowname', app.windowId()]).trim();
    assert.equal(name, 'Pennaroy');
  });

  test('serves the page from the private scheme with the content security policy', async () => {
    assert.equal(await app.driver.getCurrentUrl(), 'pennaroy://app/index.html');
    // The window gives the engine the page with the policy as its head's
    // first element; the scheme serves it (and every file) with the header.
    const first = await app.driver.executeScript(
      `const e = document.head.firstElementChild; return [e.tagName, e.httpEquiv, e.content]`,
    );
    assert.deepEqual(first, ['META', 'Content-Security-Policy', policy]);
    const page = await fetchInPage(app.driver, '/index.html');
    assert.equal(page.status, 200);
    assert.equal(page.csp, policy);
    assert.match(page.type, /^text\/html/);

    const assets = await app.driver.executeScript(
      `return [...document.querySelectorAll('script[src], link[rel=stylesheet]')]
         .map((e) => e.getAttribute('src') || e.getAttribute('href'))`,
    );
    assert.equal(assets.filter((a) => a.endsWith('.js')).length, 1, 'one script');
    // A classic, deferred one: it imports the application's module once the
    // loading card is painted.
    const script = await app.driver.executeScript(
      `const s = document.querySelector('script[src]'); return { type: s.type, defer: s.defer }`,
    );
    assert.deepEqual(script, { type: '', defer: true });
    // The style sheet is inside the page (no second request before its first
    // paint), and the policy lets its rules apply. Once the application has
    // started, the whole sheet has taken the loading card's rules' place.
    assert.equal(assets.filter((a) => a.endsWith('.css')).length, 0, 'no linked style sheet');
    const style = await app.driver.executeScript(
      `return { elements: document.querySelectorAll('style').length,
                templates: document.querySelectorAll('template').length,
                rules: document.querySelector('style')?.sheet?.cssRules.length ?? 0,
                background: getComputedStyle(document.body).backgroundColor }`,
    );
    assert.equal(style.elements, 1);
    assert.equal(style.templates, 0);
    assert.ok(style.rules > 100, `the page's style rules: ${style.rules}`);
    assert.equal(style.background, 'rgb(244, 247, 251)');
    for (const asset of assets) {
      const r = await fetchInPage(app.driver, asset);
      assert.equal(r.status, 200, asset);
      assert.equal(r.csp, policy, asset);
      assert.ok(r.length > 0, asset);
    }
    const missing = await fetchInPage(app.driver, '/no/such/file.js');
    assert.equal(missing.status, 404);
  });

  // The page paints its loading card under the card's own rules, then the
  // whole style sheet takes their place: the card must not move or change
  // when it does. At both window sizes the card's markup is laid out over the
  // page under each set of rules in turn, and every computed style property
  // and box of its elements (and of the page's root and body) compared.
  test('the loading card looks the same under its own rules as under the whole style sheet', async () => {
    const lookScript = `
      const done = arguments[0];
      (async () => {
        const html = await (await fetch('/index.html')).text();
        const doc = new DOMParser().parseFromString(html, 'text/html');
        const own = document.createElement('style');
        own.textContent = doc.head.querySelector(':scope > style').textContent;
        const whole = document.querySelector('style');
        const box = document.createElement('div');
        box.style.cssText = 'position:fixed;inset:0;z-index:10000;overflow:hidden';
        box.innerHTML = doc.getElementById('root').innerHTML;
        document.body.append(box);
        // The page's root and body also hold the application's own screen,
        // laid out differently under the card's rules: of them, only what the
        // card inherits or sits on is compared.
        const page = () =>
          [document.documentElement, document.body].map((e) => {
            const computed = getComputedStyle(e);
            return ['color', 'background-color', 'font-family', 'font-size', 'font-weight', 'line-height',
                    'margin-top', 'margin-left', 'box-sizing', '-webkit-font-smoothing', 'text-rendering']
              .map((p) => computed.getPropertyValue(p)).join('; ');
          });
        const look = () =>
          [...box.querySelectorAll('*')].map((e) => {
            const computed = getComputedStyle(e);
            const r = e.getBoundingClientRect();
            return {
              element: e.tagName.toLowerCase() + (e.className ? '.' + e.className.replace(/ /g, '.') : ''),
              box: [r.x, r.y, r.width, r.height].map((v) => v.toFixed(2)).join(' '),
              style: Object.fromEntries([...computed].map((p) => [p, computed.getPropertyValue(p)])),
            };
          });
        try {
          document.head.append(own);
          whole.sheet.disabled = true;
          const ownLook = { page: page(), card: look() };
          const ownRules = own.sheet.cssRules.length;
          own.remove();
          whole.sheet.disabled = false;
          return { own: ownLook, whole: { page: page(), card: look() }, ownRules, wholeRules: whole.sheet.cssRules.length };
        } finally {
          own.remove();
          whole.sheet.disabled = false;
          box.remove();
        }
      })().then(done, (e) => done(String(e)));`;
    // Once the application has started, the whole sheet is the page's one.
    await app.driver.wait(
      async () => (await app.driver.executeScript('return !document.getElementById("pennaroy-style-sheet")')) === true,
      15000,
      'the whole style sheet did not take the card rules\' place',
    );
    try {
      for (const [width, height] of [[1280, 820], [1100, 720]]) {
        await app.resize(width, height);
        const looks = await app.driver.executeAsyncScript(lookScript);
        const size = `${width} x ${height}`;
        assert.equal(typeof looks, 'object', String(looks));
        // The card's rules are a small part of the sheet, and both applied.
        assert.ok(looks.ownRules > 10 && looks.ownRules * 5 < looks.wholeRules, `${size}: ${looks.ownRules} of ${looks.wholeRules} rules`);
        assert.deepEqual(looks.own, looks.whole, size);
        const style = (name) => looks.own.card.find((e) => e.element === name).style;
        assert.equal(style('h1')['font-size'], '30.4px', size);
        assert.equal(style('section.auth-card.login-card')['box-shadow'], 'rgba(16, 32, 51, 0.12) 0px 24px 60px 0px', size);
        // The short-window rule came along.
        assert.deepEqual(
          ['padding-top', 'padding-left'].map((p) => style('main.auth-page')[p]),
          ['16px', '32px'],
          size,
        );
        assert.match(looks.own.page[1], /^rgb\(31, 41, 55\); rgb\(244, 247, 251\); sans-serif; 16px; 400; 24px; 0px; 0px; border-box; /, size);
      }
    } finally {
      await app.resize(1280, 820);
    }
  });

  test('draws in Inter where it is installed, else in the desktop sans-serif, named alone', async () => {
    // The style sheet's own choice is Inter, then the sans-serif.
    const sheetFamily = await app.driver.executeScript(
      `return [...document.querySelector('style').sheet.cssRules]
         .find((r) => r.selectorText === ':root')?.style.getPropertyValue('font-family')`,
    );
    assert.equal(sheetFamily, 'Inter, sans-serif');
    // fontconfig answers for the machine the window runs on.
    const inter = execFileSync('fc-list', ['Inter', 'family'], { encoding: 'utf8' }).trim() !== '';
    const used = await app.driver.executeScript(
      `return [document.documentElement, document.querySelector('h1')].map((e) => getComputedStyle(e).fontFamily)`,
    );
    const expected = inter ? 'Inter, sans-serif' : 'sans-serif';
    assert.deepEqual(used, [expected, expected]);
  });

  test('the policy keeps inline scripts and file addresses out', async () => {
    const result = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const out = {};
      document.addEventListener('securitypolicyviolation', (e) => {
        out[e.violatedDirective.split('-')[0]] = e.blockedURI || 'inline';
      });
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true';
      document.body.appendChild(s);
      const img = new Image();
      img.onload = () => { out.fileImageLoaded = true; };
      img.onerror = () => { out.fileImageLoaded = false; };
      img.src = 'file:///usr/share/icons/hicolor/48x48/apps/org.webkit.MiniBrowser.png';
      setTimeout(() => { out.inlineRan = window.__inlineRan === true; done(out); }, 500);
    `);
    assert.equal(result.inlineRan, false);
    assert.equal(result.fileImageLoaded, false);
  });

  test('serves the church logos of the data folder, and nothing else there', async () => {
    const logos = path.join(app.dataDir, 'logos');
    fs.mkdirSync(logos, { recursive: true });
    const png = fs.readFileSync(path.join(path.dirname(webdriverBinary), '..', '..', 'config', 'icons', '32x32.png'));
    fs.writeFileSync(path.join(logos, 'church-logo-1716400000.png'), png);

    const ok = await fetchInPage(app.driver, '/logos/church-logo-1716400000.png');
    assert.equal(ok.status, 200);
    assert.equal(ok.type, 'image/png');
    assert.equal(ok.length, png.length);
    const shown = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const img = new Image();
      img.onload = () => done(img.naturalWidth);
      img.onerror = () => done(0);
      img.src = '/logos/church-logo-1716400000.png';
    `);
    assert.equal(shown, 32, 'an image element shows the logo under the policy');

    for (const bad of ['/logos/..%2Fbrackwold.sqlite3', '/logos/%2E%2E%2Fbrackwold.sqlite3', '/logos/missing.png']) {
      assert.equal((await fetchInPage(app.driver, bad)).status, 404, bad);
    }
  });

  test('refuses navigation to other origins and new windows', async () => {
    await app.driver.executeScript('window.location.href = "https://example.org/"');
    await sleep(500);
    assert.equal(await app.driver.getCurrentUrl(), 'pennaroy://app/index.html');
    const opened = await app.driver.executeScript('return window.open("pennaroy://app/index.html") === null');
    assert.equal(opened, true);
    assert.equal((await app.driver.getAllWindowHandles()).length, 1);
  });

  test('prepares the private data folder with its modes', () => {
    assert.equal(mode(app.dataDir), 0o700);
    assert.equal(mode(path.join(app.dataDir, 'brackwold.sqlite3')), 0o600);
    assert.equal(mode(path.join(app.dataDir, '.audit-journal')), 0o700);
  });

  test('answers commands through the bridge with a value or a plain error text', async () => {
    assert.deepEqual(await app.invoke('is_configured', {}), { ok: false });
    assert.deepEqual(await app.invoke('has_accepted_legal_terms'), { ok: false });

    const unknown = await app.invoke('Login', {});
    assert.equal(typeof unknown.error, 'string');
    assert.match(unknown.error, /Login/);
    assert.ok(!('ok' in unknown));

    const badArgs = await app.invoke('list_funds', { sessionToken: 5 });
    assert.equal(typeof badArgs.error, 'string');
    assert.match(badArgs.error, /sessionToken/);
    assert.match(badArgs.error, /list_funds/);

    const gated = await app.invoke('list_funds', { sessionToken: 'no-such-token' });
    assert.deepEqual(gated, { error: 'Session expired. Please sign in again.' });
  });

  test('offers the shell facilities: downloads folder, path joining, dialogs', async () => {
    assert.deepEqual(await app.shell('downloadDir'), { ok: app.downloads });
    assert.deepEqual(await app.shell('joinPath', { parts: [app.downloads, 'report.csv'] }), {
      ok: path.join(app.downloads, 'report.csv'),
    });
    // Scripted answers stand in for the user: a file, a cancel, a folder.
    assert.deepEqual(await app.shell('openFile', { filters: [{ name: 'Images', extensions: ['png'] }] }), {
      ok: '/tmp/picked/logo.png',
    });
    assert.deepEqual(await app.shell('saveFile', { defaultPath: path.join(app.downloads, 'a.csv') }), { ok: null });
    assert.deepEqual(await app.shell('openFolder'), { ok: '/tmp/picked/folder' });

    const refused = await app.shell('readTextFile', { path: '/etc/passwd' });
    assert.equal(typeof refused.error, 'string');
  });
});

// A large church's answers (a sign-in is tens of megabytes) reach the page
// apart from the bridge's reply: through the page extension, or, without it,
// by a call on the page's drop. Here every answer takes that road, so a small
// church shows it whole; both roads are walked.
for (const road of ['through the page extension', 'without the page extension']) {
  const withoutPageExtension = road === 'without the page extension';
  describe(`answers handed over apart from the reply, ${road}`, () => {
    let app;
    before(async () => {
      app = await startPrepared('englishLedger', { answerByScriptBytes: 0, withoutPageExtension });
    });
    after(async () => {
      await app?.stop();
    });

    test('the page extension is loaded in the page\'s process only when it is to be', () => {
      const maps = fs.readFileSync(`/proc/${webProcessPid(app)}/maps`, 'utf8');
      assert.equal(maps.includes('libpennaroy-page.so'), !withoutPageExtension);
    });

    test('the page can ask the extension to tidy its memory, and asking changes nothing it shows', async () => {
      const kind = await app.driver.executeScript('return typeof window.__pennaroyTidy');
      assert.equal(kind, withoutPageExtension ? 'undefined' : 'function');
      if (!withoutPageExtension) {
        // A collection and the freed pages given back, asked twice in a row (the second finds
        // too little growth to bother); the page goes on as before.
        const title = await app.driver.executeScript('window.__pennaroyTidy(); window.__pennaroyTidy(); return document.title');
        assert.equal(title, await app.driver.getTitle());
      }
    });

    test('a person signs in and works as usual', async () => {
      const page = ui(app.driver);
      await signInTo(page, 'sam', 'password-1', 'Dashboard');
      // Tithes this year: $50.00 + $200.00 + $100.00 in donations.
      await dashboardPage(page).waitFirstCard('$350.00');
      assert.deepEqual((await dashboardPage(page).recentRows()).map((row) => row.slice(0, 2)), [
        [`03/08/${year}`, 'Ana Ruiz'],
        [`03/01/${year}`, 'Ana Ruiz'],
        [`01/11/${year}`, 'Ana Ruiz'],
      ]);
    });

    test('the reply names a key; its value is taken once and reads back as the same text', async () => {
      const name = 'Jos\u00e9 M\u00fcller \u00d1and\u00fa \u{1F64F}';
      const read = await app.driver.executeAsyncScript(
        `const [name, done] = arguments;
         (async () => {
           const post = (cmd, args) => window.webkit.messageHandlers.pennaroy.postMessage({cmd, args}).then(JSON.parse);
           const login = await post('login', {input: {username: 'sam', password: 'password-1'}});
           const value = await window.__pennaroyAnswers.take(login.answerIn);
           const token = value.ok.sessionToken;
           const second = window.__pennaroyAnswers.take(login.answerIn).then(() => 'taken again', (e) => String(e));
           const again = await Promise.race([second, new Promise((r) => setTimeout(() => r('nothing there'), 1000))]);
           const created = await post('create_donor', {input: {name, email: '', phone: '', preferredLanguage: 'Spanish'}, sessionToken: token});
           const donors = await window.__pennaroyAnswers.take(created.answerIn);
           done({reply: Object.keys(login), key: login.answerIn, again, names: donors.ok.map((d) => d.name)});
         })().catch((e) => done({failed: String(e)}));`,
        name,
      );
      assert.equal(read.failed, undefined);
      assert.deepEqual(read.reply, ['answerIn']);
      assert.match(read.key, /^k[0-9a-f]{32}$/);
      // Nothing is kept for a second take.
      assert.equal(read.again, 'nothing there');
      assert.ok(read.names.includes(name), JSON.stringify(read.names));
    });
  });
}

// A save's answer at a church with hundreds of gifts reaches the page built
// from the row objects it already holds, wherever a row's text is unchanged,
// and the rows parsed now (the page extension's reuse). What the page shows
// right after each save is the change, and what it holds is what a fresh
// parse of the same lists gives.
describe('a save reuses only the rows whose text is unchanged', () => {
  let app;
  before(async () => {
    app = await startPrepared('longEnglishLedger', { answerByScriptBytes: 0 });
  });
  after(async () => {
    await app?.stop();
  });

  test('an added, a corrected and a voided gift show right after their saves; the lists match a fresh sign-in', async () => {
    const page = ui(app.driver);
    await signInTo(page, 'sam', 'password-1', 'Dashboard');
    // Notes each answer built from held rows: how many rows it reused and parsed, and the lists it gave.
    await app.driver.executeScript(`
      const drop = window.__pennaroyAnswers;
      const giveReusing = drop.giveReusing;
      window.__reuses = [];
      drop.giveReusing = (key, answer) => {
        const given = giveReusing(key, answer);
        const rows = (fresh) => answer.lists.reduce((n, l) => {
          for (let r = 0; r < l.runs.length; r += 3) if ((l.runs[r] === -1) === fresh) n += l.runs[r + 2];
          return n;
        }, 0);
        window.__reuses.push({ given, reused: rows(false), parsed: rows(true), value: given ? JSON.stringify(answer.value) : null });
        return given;
      };`);
    const reuses = () => app.driver.executeScript('return window.__reuses.map(({ value, ...counts }) => counts)');
    const rowOf = (reference) =>
      app.driver.executeScript(
        `const cell = [...document.querySelectorAll('.page-panel td')].find((td) => td.textContent === arguments[0]);
         return cell ? [...cell.closest('tr').querySelectorAll('td')].map((td) => td.textContent) : null;`,
        reference,
      );
    const waitRow = async (reference, check, what) => {
      let last = null;
      await app.driver
        .wait(async () => check((last = await rowOf(reference))), 15000)
        .catch(() => assert.fail(`${what}: the row of ${reference} reads ${JSON.stringify(last)}`));
      return last;
    };

    await frame(page).open('Donations');
    await frame(page).waitShown('Donations');
    const donations = donationsPage(page);
    const date = `03/14/${year}`;
    await donations.enter({ date, donor: 'Ana Ruiz', amount: '12.34', fund: 'Tithes', account: 'Checking', reference: 'Added now' });
    await donations.save();
    const added = await waitRow('Added now', (row) => row !== null, 'the added gift');
    assert.deepEqual(added.slice(0, 5), [date, 'Ana Ruiz', 'Tithes', 'Checking', '$12.34']);

    // "Gift 28" (dated February 28, $1.27) corrected to $9.99.
    assert.equal((await rowOf('Gift 28'))[4], '$1.27');
    await donations.rowAction('Gift 28', 'Edit');
    await donations.fill('amount', '9.99');
    await donations.save();
    await waitRow('Gift 28', (row) => row?.[4] === '$9.99', 'the corrected gift');

    await donations.rowAction('Added now', 'Void');
    const voiding = dialog(page);
    await voiding.fill('voidReason', 'Entered twice');
    await voiding.confirm();
    await voiding.waitGone();
    await waitRow('Added now', (row) => row === null, 'the voided gift');
    assert.equal((await rowOf('Gift 28'))[4], '$9.99');

    // Each save's answer was built from the rows held: of the 513 gifts, the donors and the
    // batches, only the gift changed and the totals it moves were parsed.
    const counts = await reuses();
    assert.equal(counts.length, 3, JSON.stringify(counts));
    for (const { given, reused, parsed } of counts) {
      assert.equal(given, true);
      assert.ok(reused >= 512 && parsed >= 1 && parsed <= 4, JSON.stringify(counts));
    }

    // What the last one gave is what a fresh parse of the same lists reads: a reloaded page
    // holds no rows, so its sign-in is parsed whole.
    const [donors, gifts, batches] = JSON.parse(await app.driver.executeScript('return window.__reuses.at(-1).value')).ok;
    await app.driver.navigate().refresh();
    await app.driver.wait(async () => (await app.driver.executeScript('return typeof window.__pennaroyAnswers')) === 'object', 15000);
    const fresh = await app.invoke('login', { input: { username: 'sam', password: 'password-1' } });
    assert.equal(await app.driver.executeScript('return window.__reuses'), null);
    assert.deepEqual(gifts, fresh.ok.donations);
    assert.deepEqual(donors, fresh.ok.donors);
    assert.deepEqual(batches, fresh.ok.weeklyBatches);
    assert.equal(gifts.find((gift) => gift.reference === 'Gift 28').amountCents, 999);
  });
});

// The page extension runs inside the engine's process: it calls only what the
// engine's headers publish. A symbol looked up by name (the engine's debugging
// entry points were) shows as an import of the loader's look-up calls.
test('the page extension looks nothing up by name', () => {
  const extension = path.join(path.dirname(webdriverBinary), '..', 'lib', 'pennaroy', 'web-extensions', 'libpennaroy-page.so');
  const imported = execFileSync('nm', ['-D', '--undefined-only', extension], { encoding: 'utf8' });
  assert.match(imported, /\bJSGarbageCollect\b/);
  assert.doesNotMatch(imported, /\b(dlsym|dlvsym|dlopen)\b/);
});

// The page is drawn by the processor: a software GL's painting threads (two
// painting threads with a GL context each on one Mesa screen) raced inside
// the driver and crashed the page's process. The test build can still draw
// through GL, for the benchmarks; that road is looked at too, so that the
// threads looked for are known to show when GL paints.
describe('how the page is drawn', () => {
  const glThreads = (pid) =>
    fs
      .readdirSync(`/proc/${pid}/task`)
      .map((task) => fs.readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim())
      .filter((name) => /^(llvmpipe|SkiaGPU|.*Compositor)/.test(name));

  for (const [road, drawThroughGl] of [['by the processor, as shipped', false], ['through GL, in the test build only', true]]) {
    test(`${road}: ${drawThroughGl ? 'GL painting threads' : 'no GL painting thread'} in the page's process`, async () => {
      const app = await startPrepared('englishLedger', { drawThroughGl });
      try {
        const page = ui(app.driver);
        await signInTo(page, 'sam', 'password-1', 'Dashboard');
        for (const section of ['Donations', 'Audit Log', 'Settings']) {
          await page.press(section);
          await page.waitText('.topbar h1', section);
        }
        await page.shot(drawThroughGl ? 'drawn-through-gl' : 'drawn-by-processor');
        const threads = glThreads(webProcessPid(app));
        if (drawThroughGl) assert.ok(threads.some((t) => t.startsWith('llvmpipe')), `threads: ${threads}`);
        else assert.deepEqual(threads, []);
      } finally {
        await app.stop();
      }
    });
  }
});

// The page's process ends as a crash ends it (SIGKILL): the window must not
// stay frozen. It reloads the page with its marker and the first entry
// screen says what happened, in its language. WebKitWebDriver ends its
// session when the page crashes, so the reloaded page is seen as a person
// sees it: on the screen (the notice's pink box, #fef2f2, and the picture
// saved for a look), after the test build reports the load.
describe('a web process that ends', () => {
  const noticePink = 'rgb(254,242,242)';

  // How many pixels of the virtual screen have the colour.
  function pixelsOf(file, colour) {
    const counted = execFileSync('convert', [file, '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour,
      '-format', '%[fx:mean*w*h]', 'info:'], { encoding: 'utf8' });
    return Math.round(Number(counted));
  }

  async function crashAndLook(app, name) {
    const pid = webProcessPid(app);
    assert.equal(pixelsOf(app.screenshot(path.join(app.tmp, 'before.png')), noticePink), 0);
    process.kill(pid, 'SIGKILL');
    const deadline = Date.now() + 20000;
    while (!app.logs().includes('pennaroy: loaded pennaroy://app/index.html?restarted=1')) {
      if (Date.now() > deadline) throw new Error(`the page was not reloaded:\n${app.logs()}`);
      await sleep(100);
    }
    assert.match(app.logs(), /the web process ended/);
    assert.notEqual(webProcessPid(app), pid);
    // The entry screen comes after the loading screen; the notice is on both.
    let shot;
    let pink = 0;
    while (Date.now() < deadline + 10000) {
      await sleep(500);
      shot = app.screenshot(path.join(screenshotDir, `${name}.png`));
      pink = pixelsOf(shot, noticePink);
      if (pink > 10000) break;
    }
    return pink;
  }

  test('on the legal terms of a first run: the notice in Spanish, the screen usable', async () => {
    const app = await startApp();
    try {
      await legalPage(ui(app.driver)).waitShown('Antes de usar Pennaroy');
      fs.mkdirSync(screenshotDir, { recursive: true });
      assert.ok((await crashAndLook(app, 'restarted-legal-es')) > 10000, 'no notice on the screen');
    } finally {
      await app.stop();
    }
  });

  // Where the program's window lies on the virtual screen.
  function windowOrigin(app) {
    const geometry = onDisplay(app.display, 'xdotool', ['getwindowgeometry', '--shell', app.windowId()]);
    return { x: Number(geometry.match(/^X=(\d+)/m)[1]), y: Number(geometry.match(/^Y=(\d+)/m)[1]) };
  }

  // Where, in the strip of the screen picture below `box`'s columns, the
  // picture `part` lies pixel for pixel: its top in window coordinates, or null.
  function findBelow(screen, part, box, origin, dir) {
    const strip = path.join(dir, 'strip.png');
    execFileSync('convert', [screen, '-crop', `${box.width}x${box.windowHeight}+${origin.x + box.left}+${origin.y}`, '+repage', strip]);
    // The count of differing pixels at the best place, and the place, on its error output.
    const said = spawnSync('compare', ['-metric', 'AE', '-subimage-search', strip, part, 'null:'], { encoding: 'utf8' }).stderr;
    const [, differing, , top] = said.match(/^(\d+) @ (\d+),(\d+)/) ?? [];
    return differing === '0' ? Number(top) : null;
  }

  test('Spanish, 1100 x 720, typing in Settings: back at the church\'s own sign-in screen, in Spanish', async () => {
    const app = await startPrepared('spanishChurch');
    try {
      const page = ui(app.driver);
      await app.resize(1100, 720);
      // The church's own sign-in screen, as a sign-out shows it: its heading
      // (the church's name above "Iniciar sesión") is what the restart must show.
      await signInTo(page, 'ana', 'secreto-123', 'Panel principal');
      await frame(page).signOut();
      await signInPage(page).waitShown('Iniciar sesión');
      const box = await app.driver.executeScript(`
        const intro = document.querySelector('.auth-intro').getBoundingClientRect();
        const eyebrow = document.querySelector('.auth-intro .eyebrow').getBoundingClientRect();
        const title = document.querySelector('.auth-intro h1').getBoundingClientRect();
        return { left: Math.round(intro.left), width: Math.round(intro.width), top: Math.floor(eyebrow.top),
                 height: Math.ceil(title.bottom) - Math.floor(eyebrow.top), windowHeight: innerHeight };`);
      const origin = windowOrigin(app);
      const heading = path.join(app.tmp, 'heading.png');
      execFileSync('convert', [app.screenshot(path.join(app.tmp, 'signed-out.png')), '-crop',
        `${box.width}x${box.height}+${origin.x + box.left}+${origin.y + box.top}`, '+repage', heading]);
      assert.equal(findBelow(path.join(app.tmp, 'signed-out.png'), heading, box, origin, app.tmp), box.top);

      // Signed in again, typing the new user's name when the page's process ends.
      await signInTo(page, 'ana', 'secreto-123', 'Panel principal', 'Iniciar sesión');
      await frame(page).open('Configuración');
      await frame(page).waitShown('Configuración');
      await page.fill('[name="newUserFullName"]', 'Marta Quiñ');
      assert.ok((await crashAndLook(app, 'restarted-small-signin-es')) > 10000, 'no notice on the screen');
      assert.match(app.logs(), /loaded pennaroy:\/\/app\/index\.html\?restarted=1&church=Iglesia%20Central&language=Spanish\n/);
      // The loading card comes first (in Spanish too); then the sign-in screen.
      const shown = path.join(screenshotDir, 'restarted-small-signin-es.png');
      let found = null;
      for (const deadline = Date.now() + 20000; found === null && Date.now() < deadline; ) {
        await sleep(500);
        found = findBelow(app.screenshot(shown), heading, box, origin, app.tmp);
      }
      assert.notEqual(found, null, 'the church\'s own heading is not on the screen');
    } finally {
      await app.stop();
    }
  });

  test('signed in: back at the sign-in screen with the notice', async () => {
    const app = await startPrepared('englishChurch');
    try {
      await signInTo(ui(app.driver), 'sam', 'password-1', 'Dashboard');
      assert.ok((await crashAndLook(app, 'restarted-signin-en')) > 10000, 'no notice on the screen');
    } finally {
      await app.stop();
    }
  });
});

describe('the page facilities of the web view', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.stop();
  });

  test('downloads land in the downloads folder under a free name; the clipboard takes text', async () => {
    await app.driver.executeScript(`
      const b = document.createElement('button');
      b.id = 'e2e-download';
      b.textContent = 'download';
      b.style = 'position:fixed;top:0;left:0;z-index:9999';
      b.onclick = () => {
        navigator.clipboard.writeText('copied').then(() => { window.__clip = 'ok'; }, (e) => { window.__clip = String(e); });
        const url = URL.createObjectURL(new Blob(['a,b\\n1,2\\n'], { type: 'text/csv;charset=utf-8' }));
        const a = document.createElement('a');
        a.href = url;
        a.download = 'report.csv';
        document.body.appendChild(a);
        a.click();
        a.remove();
        URL.revokeObjectURL(url);
      };
      document.body.appendChild(b);`);
    const button = await app.driver.findElement(By.id('e2e-download'));
    await button.click();
    await button.click();
    let names = [];
    for (let i = 0; i < 50 && names.length < 2; i++) {
      await sleep(200);
      names = fs.readdirSync(app.downloads).sort();
    }
    assert.deepEqual(names, ['report (1).csv', 'report.csv']);
    assert.equal(fs.readFileSync(path.join(app.downloads, 'report.csv'), 'utf8'), 'a,b\n1,2\n');
    assert.equal(await app.driver.executeScript('return window.__clip'), 'ok');
    assert.equal(await app.driver.getCurrentUrl(), 'pennaroy://app/index.html');
  });
});

describe('the native file dialog', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.stop();
  });

  test('answers null when the user cancels it', async () => {
    await app.driver.executeScript(`
      window.__dialogAnswer = undefined;
      window.webkit.messageHandlers.pennaroyShell.postMessage({op: 'openFolder', args: {}})
        .then((r) => { window.__dialogAnswer = r; });
    `);
    const id = await waitForWindow(() => visibleWindows(app.display, '^Select Folder$')[0], {
      what: 'the folder chooser',
      program: { ended: () => app.ended(), output: () => app.logs() },
      timeoutMs: 20000,
    });
    onDisplay(app.display, 'xdotool', ['windowfocus', '--sync', id]);
    onDisplay(app.display, 'xdotool', ['key', '--window', id, 'Escape']);
    let answer;
    for (let i = 0; i < 50 && answer === undefined; i++) {
      await sleep(200);
      answer = await app.driver.executeScript('return window.__dialogAnswer');
    }
    assert.deepEqual(answer, { ok: null });
  });
});

describe('printing and quitting', () => {
  let app;
  before(async () => {
    app = await startApp();
  });
  after(async () => {
    await app?.stop();
  });

  test('print_current_window answers null once the page has been asked to print', async () => {
    // The page's print function opens the system print dialog in the shipped
    // program; WebKit ignores it while a WebDriver session drives the view, so
    // only the answer is checked here.
    assert.deepEqual(await app.invoke('print_current_window'), { ok: null });
    assert.deepEqual(await app.invoke('print_current_window', { anything: 1 }), { ok: null });
    assert.equal(await app.driver.getCurrentUrl(), 'pennaroy://app/index.html');
  });

  test('quit_app answers and ends the program', async () => {
    const before = onDisplay(app.display, 'xdotool', ['search', '--onlyvisible', '--name', '^Pennaroy$']).trim();
    assert.ok(before);
    // Posted after the script returns, so the WebDriver answer is not raced
    // by the program ending.
    await app.driver.executeScript(
      "setTimeout(() => window.webkit.messageHandlers.pennaroy.postMessage({cmd: 'quit_app', args: {}}), 200)",
    );
    const gone = await windowsGone(app.display, '^Pennaroy$');
    assert.ok(gone, 'the window is gone');
  });
});

describe('start-up failures', () => {
  test('a second copy on the same data folder says so in a dialog and on standard error, and opens no window', async () => {
    const app = await startApp();
    try {
      const { status, stderr } = await runFailingProgram(
        {
          DISPLAY: app.display,
          XDG_DATA_HOME: app.dataHome,
          HOME: path.join(app.tmp, 'home'),
          XDG_CACHE_HOME: path.join(app.tmp, 'second-cache'),
        },
        'startup-failure-second-copy',
      );
      assert.equal(status, 1);
      assert.match(stderr, /^Pennaroy could not start: Pennaroy is already running with this data folder; close the other window first\.$/m);
      assert.deepEqual(glibWarnings(stderr), [], stderr);
      const windows = onDisplay(app.display, 'xdotool', ['search', '--onlyvisible', '--name', '^Pennaroy$'])
        .split('\n')
        .filter(Boolean);
      assert.equal(windows.length, 1, 'only the first window is shown');
    } finally {
      await app.stop();
    }
  });

  // The shipped program, and the test build, whose dialog reports the texts
  // its labels show once it is on screen.
  for (const binary of [programBinary, webdriverBinary]) {
    const name = path.basename(binary);
    test(`${name}: a database file that is not a database ends start-up naming the cause in a dialog`, async () => {
      const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-e2e-bad-'));
      const screen = await startDisplay();
      try {
        const dataDir = path.join(tmp, 'data', 'org.pennaroy.bookkeeping');
        fs.mkdirSync(dataDir, { recursive: true });
        const text = 'this is not a database\n'.repeat(200);
        fs.writeFileSync(path.join(dataDir, 'brackwold.sqlite3'), text);
        const shown = path.join(tmp, 'dialog.txt');
        const { status, stderr, width, height } = await runFailingProgram(
          {
            DISPLAY: screen.display,
            XDG_DATA_HOME: path.join(tmp, 'data'),
            HOME: tmp,
            XDG_CACHE_HOME: path.join(tmp, 'cache'),
            PENNAROY_TEST_STARTUP_FAILURE_LOG: shown,
          },
          `startup-failure-not-a-database-${name}`,
          binary,
        );
        assert.equal(status, 1);
        // Standard error keeps SQLite's bare message; the dialog adds the rest.
        assert.match(stderr, /^Pennaroy could not start: file is not a database$/m);
        assert.doesNotMatch(stderr, /What you can do/);
        assert.deepEqual(glibWarnings(stderr), [], stderr);
        assert.equal(fs.readFileSync(path.join(dataDir, 'brackwold.sqlite3'), 'utf8'), text);
        // A dialog a person can read, not a sliver: the message needs room.
        assert.ok(width >= 250 && height >= 100, `${width} x ${height}`);
        if (binary === webdriverBinary) {
          // The file's full path, and what a person can do to get the books back.
          assert.equal(
            fs.readFileSync(shown, 'utf8'),
            'Pennaroy could not start\nfile is not a database\n\n' +
              `The database file is damaged:\n${path.join(dataDir, 'brackwold.sqlite3')}\n\n` +
              'What you can do: move that file aside into another folder (keep it), start Pennaroy again, ' +
              'set it up and sign in, then restore your latest backup on the Backup page.\n',
          );
        }
      } finally {
        await screen.stop();
        removeTree(tmp);
      }
    });
  }
});

describe('start-up look', () => {
  // The corner of the window from its first visible frame on, against the same
  // corner once the page has painted: the toolkit's grey or the web view's white
  // would show there while the page loads.
  test('shows the page background from the first frame, with no grey or white rectangle', async () => {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-e2e-start-'));
    const screen = await startDisplay();
    const run = startProgram(programBinary, {
      PATH: process.env.PATH,
      DISPLAY: screen.display,
      HOME: tmp,
      XDG_DATA_HOME: path.join(tmp, 'data'),
      XDG_CACHE_HOME: path.join(tmp, 'cache'),
      NO_AT_BRIDGE: '1',
    });
    const corner = (id) =>
      /#([0-9A-F]{6})/i.exec(onDisplay(screen.display, 'import', ['-window', id, '-crop', '1x1+6+6', 'txt:-']))[1];
    try {
      // Polled every 10 ms: the first visible frame is the one checked.
      const id = await waitForWindow(() => visibleWindows(screen.display, '^Pennaroy$')[0], {
        what: 'the window',
        program: run.program,
        everyMs: 10,
      });
      const first = corner(id);
      await sleep(4000);
      assert.equal(first, corner(id));
    } finally {
      run.child.kill('SIGKILL');
      await screen.stop();
      removeTree(tmp);
    }
  });
});
