// Prepared data folders: each end-to-end test starts the window on its own
// copy of a data folder that the real core has brought to a known point
// (terms accepted, a church set up, users made...), so a test does not depend
// on the tests before it and any test runs alone.
//
//   const home = await preparedDataHome('englishChurch');   // a fresh copy
//   const app = await startApp({ dataHome: home.path });
//   home.facts.recoveryKey                                   // what the preparation answered
//
// A kind is a list of requests sent to pennaroy-headless (the core's test
// host) on an empty data folder; a request may be a function of the replies
// so far, by name. Each kind is prepared once per test file and copied for
// every test (copying is quicker than hashing passwords again). Pages add
// their own kinds below, usually starting from a church: `[...church(english), ...]`.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { removeTree, startApp, webdriverBinary } from './harness.mjs';

export const headlessBinary = path.join(path.dirname(webdriverBinary), 'pennaroy-headless');

export const english = {
  churchName: 'Grace Chapel',
  address: '12 Elm Street',
  city: 'Springfield',
  state: 'IL',
  zipCode: '62701',
  phone: '',
  email: '',
  defaultLanguage: 'English',
  dateFormat: 'Auto',
  logoPath: '',
  fullName: 'Sam Reed',
  username: 'sam',
  password: 'password-1',
};

export const spanish = {
  ...english,
  churchName: 'Iglesia Central',
  address: '1 Calle Uno',
  city: 'Ponce',
  state: 'PR',
  zipCode: '00716',
  defaultLanguage: 'Spanish',
  fullName: 'Ana Ruiz',
  username: 'ana',
  password: 'secreto-123',
};

export const termsAccepted = [
  { cmd: 'accept_legal_terms', args: { input: { termsVersion: '2026-05-22.1', language: 'Spanish', accepted: true } } },
];

/** The terms, the church's setup (its Admin) and a Viewer "val" with "viewer-pass". */
export const church = (setup) => [
  ...termsAccepted,
  { name: 'setup', cmd: 'create_initial_setup', args: { input: setup } },
  (r) => ({
    cmd: 'create_user',
    args: {
      input: { fullName: 'Val Viewer', username: 'val', password: 'viewer-pass', role: 'Viewer' },
      sessionToken: r.setup.ok.sessionToken,
    },
  }),
];

/** This year, for dates the pages show in the topbar's year and in open months. */
export const year = new Date().getUTCFullYear();

const token = (r) => r.setup.ok.sessionToken;
const asAdmin = (cmd, input, name) => (r) => ({ ...(name ? { name } : {}), cmd, args: { input, sessionToken: token(r) } });

/**
 * A church with its catalogue and some history, all in this year: funds Tithes (local) and
 * Missions (conference); accounts Checking ($1,000.00 opening) and Cash; donor Ana Ruiz
 * (Spanish); the open batch "Sunday March 8"; a closed January holding a $50.00 donation;
 * $200.00 on March 1 and $100.00 on March 8 (in the batch), all Tithes/Checking; a $30.00
 * expense on March 5. Through March 10: Tithes $320.00, Checking $1,320.00.
 */
export const ledger = (setup) => [
  ...church(setup),
  asAdmin('create_fund', { name: 'Tithes', description: 'Weekly tithes', fundScope: 'local' }),
  asAdmin('create_fund', { name: 'Missions', description: '', fundScope: 'conference' }),
  asAdmin('create_account', { name: 'Checking', accountType: 'Checking', description: '', openingBalanceCents: 100000 }),
  asAdmin('create_account', { name: 'Cash', accountType: 'Cash', description: '', openingBalanceCents: 0 }),
  asAdmin('create_donor', { name: 'Ana Ruiz', email: 'ana@example.org', phone: '', preferredLanguage: 'Spanish' }, 'donors'),
  asAdmin('create_weekly_batch', {
    title: 'Sunday March 8', weekStartDate: `${year}-03-08`, weekEndDate: `${year}-03-14`, depositDate: '', notes: '',
  }, 'batches'),
  ...[
    [`${year}-01-11`, 5000, null],
    [`${year}-03-01`, 20000, null],
    [`${year}-03-08`, 10000, 'batch'],
  ].map(([date, amountCents, batch]) => (r) =>
    asAdmin('create_donation', {
      date, donorId: r.donors.ok[0].id, weeklyBatchId: batch ? r.batches.ok[0].id : null,
      fund: 'Tithes', account: 'Checking', amountCents, reference: 'Cash',
    })(r),
  ),
  asAdmin('close_month', { year, month: 1, notes: 'January counted' }),
  asAdmin('create_expense', {
    date: `${year}-03-05`, payee: 'Power Co', fund: 'Tithes', account: 'Checking', amountCents: 3000,
    category: 'Utilities', reference: '', notes: '',
  }),
];

/**
 * A church whose March 2026 ends below zero: fund "General" and account
 * "Checking" paid $50.00 out of a $100.00 donation that was voided afterwards
 * (a returned check), so both end the month at -$50.00.
 */
export const closeMonthData = [
  asAdmin('create_fund', { name: 'General', description: '', fundScope: 'local' }),
  asAdmin('create_account', { name: 'Checking', accountType: 'Checking', openingBalanceCents: 0, description: '' }),
  asAdmin('create_donor', { name: 'Ruth Hale', email: '', phone: '', preferredLanguage: 'English' }, 'donor'),
  (r) =>
    asAdmin('create_donation', {
      date: '2026-03-05', donorId: r.donor.ok[0].id, weeklyBatchId: null, fund: 'General', account: 'Checking',
      amountCents: 10000, reference: '',
    }, 'gift')(r),
  asAdmin('create_expense', {
    date: '2026-03-10', payee: 'Roof Repair Co.', fund: 'General', account: 'Checking', amountCents: 5000,
    category: 'Repairs', reference: '', notes: '',
  }),
  (r) => asAdmin('void_donation', { id: r.gift.ok[1][0].id, reason: 'Check returned' })(r),
];

/** 510 more gifts to Ana Ruiz through February, $1.00 to $5.10: a list longer than one part of a table. */
const manyGifts = Array.from({ length: 510 }, (_, i) => (r) =>
  asAdmin('create_donation', {
    date: `${year}-02-${String(1 + (i % 28)).padStart(2, '0')}`,
    donorId: r.donors.ok[0].id,
    weeklyBatchId: null,
    fund: 'Tithes',
    account: 'Checking',
    amountCents: 100 + i,
    reference: `Gift ${i + 1}`,
  })(r),
);

export const kinds = {
  fresh: [],
  termsAccepted,
  englishChurch: church(english),
  spanishChurch: church(spanish),
  englishLedger: ledger(english),
  longEnglishLedger: [...ledger(english), ...manyGifts],
  longSpanishLedger: [...ledger(spanish), ...manyGifts],
  englishCloseMonth: [...church(english), ...closeMonthData],
  spanishCloseMonth: [...church(spanish), ...closeMonthData],
  longNameChurch: church({
    ...english,
    churchName: 'The First United Congregational Church of the Holy Trinity and Saint Bartholomew of Springfield',
  }),
};

/** Sends requests to the core's test host on a data folder; answers the replies by name. */
export async function runHeadless(dataHome, requests) {
  const child = spawn(headlessBinary, [], {
    env: { PATH: process.env.PATH, HOME: dataHome, XDG_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  const replies = {};
  try {
    for (const item of requests) {
      const request = typeof item === 'function' ? item(replies) : item;
      const reply = await new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(JSON.stringify({ cmd: request.cmd, args: request.args ?? {} }) + '\n');
      });
      if ('error' in reply && !request.mayFail) {
        throw new Error(`preparing: ${request.cmd} was refused: ${reply.error}`);
      }
      if (request.name) replies[request.name] = reply;
    }
  } finally {
    child.stdin.end();
    await new Promise((resolve) => child.once('exit', resolve));
  }
  return replies;
}

const cacheRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'pennaroy-prepared-'));
process.on('exit', () => removeTree(cacheRoot));
const cache = new Map();

async function master(kind) {
  if (!cache.has(kind)) {
    if (!(kind in kinds)) throw new Error(`no prepared data folder "${kind}"`);
    const dir = path.join(cacheRoot, kind);
    fs.mkdirSync(dir, { mode: 0o700 });
    cache.set(
      kind,
      runHeadless(dir, kinds[kind]).then((replies) => ({
        dir,
        facts: { recoveryKey: replies.setup?.ok?.recoveryKey ?? null },
      })),
    );
  }
  return cache.get(kind);
}

/** A private copy of the prepared data folder of a kind: {path, facts, remove()}. */
export async function preparedDataHome(kind) {
  const { dir, facts } = await master(kind);
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), `pennaroy-${kind}-`));
  fs.cpSync(dir, copy, { recursive: true, preserveTimestamps: true });
  return { path: copy, facts, remove: () => removeTree(copy) };
}

/** Starts the window on a private copy of a prepared data folder; stopping it removes the copy. */
export async function startPrepared(kind, options = {}) {
  const home = await preparedDataHome(kind);
  let app;
  try {
    app = await startApp({ ...options, dataHome: home.path });
  } catch (e) {
    home.remove();
    throw e;
  }
  const stop = app.stop;
  app.facts = home.facts;
  app.stop = async () => {
    await stop();
    home.remove();
  };
  return app;
}
