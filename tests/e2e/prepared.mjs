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

/**
 * A church that fills every table of every page, with the long names, large
 * amounts and phone numbers a real church has, for the layout checks: five
 * funds (one archived) and four accounts (one archived), five donors, an open
 * and a closed weekly batch, donations, expenses and transfers in this month
 * and the month before (one donation and one expense voided), two conference
 * remittances this month, a closed previous month, a full church profile and
 * users; this month also moves eight-figure amounts through the long fund and
 * account (`longNames`) and to the conference fund. 180 small gifts more give the Audit Log a full page of entries.
 */
const thisMonth = new Date().getUTCMonth() + 1;
/** The longest names of the full church: a fund, an account and a donor. */
export const longNames = {
  fund: 'Youth, Pathfinders & Summer Camp Scholarships',
  account: 'Operating Checking - First National Bank of Springfield',
  donor: 'Aurelio Bustamante-Quiñones de la Fuente',
};
const day = (month, d) => `${year}-${String(month).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
const earlier = thisMonth > 1 ? thisMonth - 1 : thisMonth;
const fullData = (setup) => [
  asAdmin('update_church_profile', {
    churchName: 'Iglesia Evangélica Intercongregational de la Santísima Trinidad',
    address: '1250 Northwestern Boulevard, Building C', city: 'Springfield', state: 'IL', zipCode: '62701-4455',
    phone: '(217) 555-0142', email: 'treasurer@trinitychurch.org', defaultLanguage: setup.defaultLanguage, dateFormat: 'Auto',
    logoPath: '',
  }),
  asAdmin('create_fund', { name: 'Tithes', description: 'Weekly tithes and offerings', fundScope: 'local' }),
  asAdmin('create_fund', {
    name: 'Youth Scholarship and Camp Fund',
    description: 'Scholarships for students from the partner congregations of the district',
    fundScope: 'local',
  }),
  asAdmin('create_fund', { name: 'World Missions Offering', description: 'Sent to the conference', fundScope: 'conference' }),
  asAdmin('create_fund', { name: longNames.fund, description: 'Camp fees and scholarships', fundScope: 'local' }),
  asAdmin('create_fund', { name: 'Building Improvement Fund', description: 'Roof and parking lot', fundScope: 'local' }, 'funds'),
  (r) => asAdmin('archive_fund', { id: r.funds.ok.find((f) => f.name === 'Building Improvement Fund').id })(r),
  asAdmin('create_account', { name: 'Operating Checking', accountType: 'Checking', description: 'Main bank account', openingBalanceCents: 1250000 }),
  asAdmin('create_account', { name: 'Savings Reserve Account', accountType: 'Savings', description: 'Emergency reserve held at the credit union', openingBalanceCents: 4875050 }),
  asAdmin('create_account', { name: longNames.account, accountType: 'Checking', description: '', openingBalanceCents: 312500000 }),
  asAdmin('create_account', { name: 'Petty Cash', accountType: 'Cash', description: '', openingBalanceCents: 0 }, 'accounts'),
  (r) => asAdmin('archive_account', { id: r.accounts.ok.find((a) => a.name === 'Petty Cash').id })(r),
  ...[
    ['Maximiliano Montenegro Villavicencio', 'max.montenegro@example.org', '(787) 555-0123', 'Spanish'],
    ['Ruth Hale', 'ruth.hale@example.org', '217-555-0188', 'English'],
    ['Bartholomew Whitfield-Castellanos', '', '(312) 555-0199', 'English'],
    ['Ana Ruiz', 'ana@example.org', '', 'Spanish'],
    [longNames.donor, 'aurelio.bustamante@example.org', '(787) 555-0164', 'Spanish'],
  ].map(([name, email, phone, preferredLanguage]) =>
    asAdmin('create_donor', { name, email, phone, preferredLanguage }, 'donors')),
  asAdmin('create_weekly_batch', {
    title: 'Sunday Worship Offering and Special Thanksgiving Collection', weekStartDate: day(earlier, 1),
    weekEndDate: day(earlier, 7), depositDate: day(earlier, 8), notes: 'Counted by two ushers',
  }),
  asAdmin('create_weekly_batch', {
    title: 'Sunday Worship Offering', weekStartDate: day(thisMonth, 1), weekEndDate: day(thisMonth, 7), depositDate: '',
    notes: '',
  }, 'batches'),
  ...[
    [day(earlier, 2), 0, 'Tithes', 'Operating Checking', 1234567, 'Check 10442', true],
    [day(earlier, 3), 1, 'Youth Scholarship and Camp Fund', 'Savings Reserve Account', 205650, 'Online transfer', false],
    [day(earlier, 4), 2, 'World Missions Offering', 'Operating Checking', 45000, 'Check 2291', false],
    [day(thisMonth, 1), 2, 'World Missions Offering', 'Operating Checking', 1234567890, 'Cash', false],
    [day(thisMonth, 1), 0, 'Tithes', 'Operating Checking', 987654, 'Check 10458', false],
    [day(thisMonth, 1), 3, 'World Missions Offering', 'Savings Reserve Account', 250000, 'Returned check', false],
  ].map(([date, donor, fund, account, amountCents, reference, inBatch]) => (r) =>
    asAdmin('create_donation', {
      date, donorId: r.donors.ok.find((d) => d.name === [
        'Maximiliano Montenegro Villavicencio', 'Ruth Hale', 'Bartholomew Whitfield-Castellanos', 'Ana Ruiz',
      ][donor]).id,
      weeklyBatchId: inBatch ? r.batches.ok.find((b) => b.weekStartDate === day(earlier, 1)).id : null,
      fund, account, amountCents, reference,
    }, 'gifts')(r)),
  // Eight figures through the long fund and account, this month: a gift, an
  // expense, a transfer and a remittance. With the conference gift above, the
  // month's and the year's totals run to eight figures too (and stay below
  // $100,000,000.00): the widest figure a summary card must hold.
  (r) => asAdmin('create_donation', {
    date: day(thisMonth, 2), donorId: r.donors.ok.find((d) => d.name === longNames.donor).id, weeklyBatchId: null,
    fund: longNames.fund, account: longNames.account, amountCents: 7654321098, reference: 'Wire 2026-0042-BANK',
  })(r),
  asAdmin('create_expense', {
    date: day(thisMonth, 2), payee: 'Northwestern Roofing and Restoration Contractors', fund: longNames.fund,
    account: longNames.account, amountCents: 1048576250, category: 'Building Maintenance', reference: 'Contract 2026-17',
    notes: '',
  }),
  asAdmin('create_internal_transfer', {
    date: day(thisMonth, 2), fromFund: longNames.fund, toFund: 'Tithes', fromAccount: longNames.account,
    toAccount: 'Operating Checking', amountCents: 10000000, reference: 'Board minute 31', notes: '',
  }),
  asAdmin('create_conference_remittance_batch', {
    date: day(thisMonth, 2), account: longNames.account, recipient: 'Northern Illinois Conference Treasury',
    reference: 'Wire 2026-131', notes: '', lines: [{ fund: 'World Missions Offering', amountCents: 5000, notes: '' }],
  }),
  (r) => asAdmin('void_donation', {
    id: r.gifts.ok[1].find((d) => d.reference === 'Returned check').id, reason: 'Check returned by the bank',
  })(r),
  (r) => asAdmin('close_weekly_batch', {
    id: r.batches.ok.find((b) => b.weekStartDate === day(earlier, 1)).id, countedTotalCents: 1234500,
    notes: 'Short by $1.67 against the register; recounted twice',
  })(r),
  ...[
    [day(earlier, 5), 'Springfield Municipal Water and Sewer Department', 'Tithes', 'Operating Checking', 18240, 'Utilities', 'INV-2026-00412'],
    [day(thisMonth, 1), 'Northwestern Roofing and Restoration Contractors', 'Tithes', 'Operating Checking', 1462500, 'Building Maintenance', 'Estimate 7781'],
    [day(thisMonth, 1), 'Office Depot', 'Youth Scholarship and Camp Fund', 'Savings Reserve Account', 4599, 'Telecommunications', ''],
  ].map(([date, payee, fund, account, amountCents, category, reference]) =>
    asAdmin('create_expense', { date, payee, fund, account, amountCents, category, reference, notes: 'Approved by the board' }, 'expenses')),
  (r) => asAdmin('void_expense', { id: r.expenses.ok.find((e) => e.payee === 'Office Depot').id, reason: 'Entered twice' })(r),
  ...[
    [day(earlier, 6), 'Tithes', 'Youth Scholarship and Camp Fund', 'Operating Checking', 'Savings Reserve Account', 50000, 'Board minute 12', 'Quarterly scholarship allocation approved by the board'],
    [day(thisMonth, 1), 'Youth Scholarship and Camp Fund', 'Tithes', 'Savings Reserve Account', 'Operating Checking', 12345, '', ''],
  ].map(([date, fromFund, toFund, fromAccount, toAccount, amountCents, reference, notes]) =>
    asAdmin('create_internal_transfer', { date, fromFund, toFund, fromAccount, toAccount, amountCents, reference, notes })),
  asAdmin('create_conference_remittance_batch', {
    date: day(thisMonth, 1), account: 'Operating Checking', recipient: 'Northern Illinois Conference Treasury',
    reference: 'Wire 2026-118', notes: '', lines: [{ fund: 'World Missions Offering', amountCents: 5000, notes: '' }],
  }),
  asAdmin('create_conference_remittance_batch', {
    date: day(thisMonth, 1), account: 'Savings Reserve Account', recipient: 'Conference Office',
    reference: '', notes: '', lines: [{ fund: 'World Missions Offering', amountCents: 3735, notes: 'Balance' }],
  }),
  asAdmin('create_conference_remittance_batch', {
    date: day(earlier, 9), account: 'Operating Checking', recipient: 'Northern Illinois Conference Treasury',
    reference: 'Wire 2026-097', notes: '', lines: [{ fund: 'World Missions Offering', amountCents: 1000, notes: '' }],
  }),
  asAdmin('create_user', { fullName: 'Guadalupe Hernández de la Fuente', username: 'guadalupe.hernandez', password: 'treasurer-pass', role: 'Treasurer' }),
  // A full page of audit entries: small gifts from Ruth Hale in the month before; then that month is closed.
  ...Array.from({ length: 180 }, (_, i) => (r) =>
    asAdmin('create_donation', {
      date: day(earlier, 10 + (i % 15)), donorId: r.donors.ok.find((d) => d.name === 'Ruth Hale').id, weeklyBatchId: null,
      fund: 'Tithes', account: 'Operating Checking', amountCents: 1000 + i, reference: `Envelope ${i + 1}`,
    })(r)),
  ...(thisMonth > 1 ? [asAdmin('close_month', { year, month: earlier, notes: 'Reviewed with the finance committee' })] : []),
];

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
  fullEnglishChurch: [...church(english), ...fullData(english)],
  fullSpanishChurch: [...church(spanish), ...fullData(spanish)],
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
