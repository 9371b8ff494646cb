// The tests' own display and their waits for a window: a display that keeps
// what its clients left on it when the last one goes (a reset in between
// made a starting program fail to open it), and a wait that ends as soon as
// the program it waits for has ended, saying why.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  onDisplay,
  removeTree,
  startDisplay,
  startProgram,
  visibleWindows,
  waitForWindow,
  webdriverBinary,
} from './harness.mjs';

const programBinary = path.join(path.dirname(webdriverBinary), 'pennaroy');

describe('the test display', () => {
  // A server that resets when its last client leaves wipes the root
  // window's properties; meanwhile a program that connects is refused.
  test('is not reset when its last client leaves', async () => {
    const screen = await startDisplay();
    try {
      for (let round = 0; round < 3; round++) {
        const mark = ['-root', '-f', 'PENNAROY_TEST_MARK', '8s', '-set', 'PENNAROY_TEST_MARK', `round ${round}`];
        onDisplay(screen.display, 'xprop', mark);
        // The setting client has gone: no client is left on the display.
        assert.match(
          onDisplay(screen.display, 'xprop', ['-root', 'PENNAROY_TEST_MARK']),
          new RegExp(`PENNAROY_TEST_MARK\\(STRING\\) = "round ${round}"`),
        );
      }
    } finally {
      await screen.stop();
    }
  });
});

describe('a wait for a window', () => {
  test('ends as soon as the program has ended, with its error output', async () => {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-e2e-wait-'));
    const screen = await startDisplay();
    // No display at that name: the program ends at once.
    const run = startProgram(programBinary, {
      PATH: process.env.PATH,
      DISPLAY: `${screen.display}9`,
      HOME: tmp,
      XDG_DATA_HOME: path.join(tmp, 'data'),
      XDG_CACHE_HOME: path.join(tmp, 'cache'),
    });
    try {
      const started = Date.now();
      await assert.rejects(
        waitForWindow(() => visibleWindows(screen.display, '^Pennaroy$')[0], { what: 'the window', program: run.program }),
        (e) => {
          assert.match(e.message, /^the window: the program ended \(1\) after [\d.]+ s, before it appeared/);
          assert.match(e.message, /Pennaroy could not start: cannot open the display/);
          return true;
        },
      );
      // Far from the minute it would otherwise wait.
      assert.ok(Date.now() - started < 20000, `${Date.now() - started} ms`);
    } finally {
      run.child.kill('SIGKILL');
      await screen.stop();
      removeTree(tmp);
    }
  });

});
