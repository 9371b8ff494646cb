// The Dashboard in the real window: the quick links, the four summary cards
// by the topbar's year, the five latest donations and the letter preview, in
// English and Spanish, at 1280 x 820 and 1100 x 720. The church is prepared
// with seven donations over this year and the last.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { church, english, kinds, spanish, startPrepared } from './prepared.mjs';
import { ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { dashboardPage, shotsAtBothSizes, signInAs } from './models/admin.mjs';
import { dollars } from './calendar.mjs';

const year = new Date().getFullYear();
const token = (r) => r.setup.ok.sessionToken;

// Seven donations, newest last here (the core lists them newest first): five this year, two last year.
const gifts = [
  [`${year - 1}-03-01`, 1, 2500],
  [`${year - 1}-12-31`, 2, 10000],
  [`${year}-01-04`, 1, 5000],
  [`${year}-01-11`, 2, 12550],
  [`${year}-02-01`, 1, 7500],
  [`${year}-02-08`, 2, 100000],
  [`${year}-03-01`, 1, 4321],
];

const givingChurch = (setup) => [
  ...church(setup),
  (r) => ({ cmd: 'create_fund', args: { input: { name: 'General', description: '' }, sessionToken: token(r) } }),
  (r) => ({
    cmd: 'create_account',
    args: { input: { name: 'Checking', accountType: 'Bank', openingBalanceCents: 0, description: '' }, sessionToken: token(r) },
  }),
  ...['Ruth Alvarez', 'Peter Chen'].map((name) => (r) => ({
    cmd: 'create_donor',
    args: { input: { name, email: '', phone: '', preferredLanguage: 'English' }, sessionToken: token(r) },
  })),
  ...gifts.map(([date, donorId, amountCents]) => (r) => ({
    cmd: 'create_donation',
    args: {
      input: { date, donorId, weeklyBatchId: null, fund: 'General', account: 'Checking', amountCents, reference: '' },
      sessionToken: token(r),
    },
  })),
];

kinds.givingEnglish = givingChurch(english);
kinds.givingSpanish = givingChurch(spanish);

const mmdd = (iso) => `${iso.slice(5, 7)}/${iso.slice(8, 10)}/${iso.slice(0, 4)}`;
const ddmm = (iso) => `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}`;

describe('the Dashboard', () => {
  test('English: cards by year, the five latest donations, the links', async () => {
    const app = await startPrepared('givingEnglish');
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const dashboard = dashboardPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'sam', 'password-1', 'Dashboard');
      assert.deepEqual(await dashboard.quickActions(), ['New Donation', 'New Donor', 'New Expense', 'Annual Statement']);
      assert.deepEqual(await dashboard.cards(), [
        `Annual Donations\n$1,293.71\nCalendar year ${year}`,
        'Recorded Donors\n2\nActive directory entries',
        'Donation Records\n7\nPosted income',
        'Expense Records\n0\nPosted expenses',
      ]);
      const latest = gifts.slice(2).reverse();
      assert.deepEqual(
        await dashboard.recentRows(),
        latest.map(([date, donorId, cents]) => [
          mmdd(date),
          donorId === 1 ? 'Ruth Alvarez' : 'Peter Chen',
          'General',
          dollars(cents),
        ]),
      );
      assert.equal(await dashboard.letter(), 'Dear {{donorName}},\nThank you for your generous contributions to {{churchName}} during {{calendarYear}}.');
      await shotsAtBothSizes(app, page, 'dashboard-en');

      // Last year in the topbar: only the first card follows.
      await dashboard.chooseYear(year - 1);
      await dashboard.waitFirstCard('$125.00');
      assert.deepEqual((await dashboard.cards()).map((c) => c.split('\n')[1]), ['$125.00', '2', '7', '0']);
      assert.match((await dashboard.cards())[0], new RegExp(`Calendar year ${year - 1}$`));

      await page.press('New Donor');
      await top.waitShown('Donors');
      await top.open('Dashboard');
      await page.press('View all');
      await top.waitShown('Donations');
      await top.open('Dashboard');
      await page.press('Preview statement');
      await top.waitShown('Annual Statements');
    } finally {
      await app.stop();
    }
  });

  test('Spanish: the cards, table and letter in Spanish; an empty church shows its empty line', async () => {
    const app = await startPrepared('givingSpanish');
    try {
      const page = ui(app.driver);
      const top = frame(page);
      const dashboard = dashboardPage(page);
      await app.resize(1280, 820);
      await signInAs(page, 'ana', 'secreto-123', 'Panel principal');
      assert.deepEqual((await dashboard.cards()).map((c) => c.split('\n')[0]), [
        'Donaciones anuales',
        'Donantes registrados',
        'Registros de donaciones',
        'Registros de gastos',
      ]);
      assert.equal((await dashboard.cards())[0], `Donaciones anuales\n$1,293.71\nAño calendario ${year}`);
      assert.deepEqual((await dashboard.recentRows())[0], [ddmm(`${year}-03-01`), 'Ruth Alvarez', 'General', '$43.21']);
      assert.equal((await page.text('.large-panel thead th.amount')).toLowerCase(), 'cantidad');
      await shotsAtBothSizes(app, page, 'dashboard-es');
      await page.press('Nueva donación');
      await top.waitShown('Donaciones');
    } finally {
      await app.stop();
    }
    const empty = await startPrepared('spanishChurch');
    try {
      const page = ui(empty.driver);
      await signInAs(page, 'val', 'viewer-pass', 'Panel principal');
      assert.deepEqual(await dashboardPage(page).recentRows(), [['Todavía no hay donaciones registradas.']]);
      assert.equal((await dashboardPage(page).cards())[0].split('\n')[1], '$0.00');
    } finally {
      await empty.stop();
    }
  });
});
