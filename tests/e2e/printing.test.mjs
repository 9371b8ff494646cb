// Printouts fit to hand out, checked as a treasurer checks them: every print
// mode (the two checklists, the monthly and annual board reports of the close
// pages, the conference and board reports of the Reports page, the donor
// letters of one donor and of all) printed to a PDF by the test build, in an
// English and a Spanish church, then read page by page (poppler-utils):
//   - every page has something on it, nothing stands outside the printable
//     area (a clipped list number or a column pushed off the sheet), and no
//     empty "Logo" box is printed;
//   - no page starts a table's rows without the table's header row above
//     them on that page, and no page ends with a heading;
//   - a long table's header row stands only above its first row on a page,
//     never again in the middle of a page under the rows before it;
//   - every donor letter starts on a page of its own that names its donor,
//     no page names two donors, every gift is printed exactly once, a
//     letter of 135 gifts takes at most 5 pages, and the annual total is
//     right-aligned with the amounts it totals;
//   - the conference report prints every remittance with its amount.
// The pages are kept as PNG images beside the screenshots, to look at.
//
// The church of one year (2025): six funds (one with a long name), three
// accounts, eight donors of 1 to 135 gifts (one of 50 gifts to the plate
// offering, whose last gift the page-sized tables once printed under a second
// header row in the middle of a page), June's expenses and four remittance
// batches, June closed with notes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { english, kinds, spanish, startPrepared } from './prepared.mjs';
import { signInTo, ui } from './models/entry.mjs';
import { frame } from './models/frame.mjs';
import { annualClosePage, monthlyClosePage } from './models/close.mjs';
import { reportsPage } from './models/reports.mjs';
import { statementsPage } from './models/statements.mjs';
import { keepPrintedPdf, pageImages, pageLines, pageWords } from './models/printed.mjs';
import { screenshotDir } from './ui.mjs';

const Y = 2025;
const longFund = 'Building and Maintenance Fund for the Sanctuary Roof';
const funds = [
  ['General', 'local'],
  [longFund, 'local'],
  ['Youth Ministry', 'local'],
  ['Loose offering (plate)', 'local'],
  ['Missions', 'conference'],
  ['World Relief', 'conference'],
];
const accounts = [
  ['Operating Checking', 'Checking', 250000],
  ['Reserve Savings', 'Savings', 1200000],
  ['Petty Cash', 'Cash', 5000],
];
// Name, e-mail, phone, gifts and, for some, the one fund of all their gifts.
const donors = [
  ['Marta Delgado', 'marta@example.org', '555-0142', 135],
  // One fund with a short name: full pages of one-line rows.
  ['Benjamin Okafor', 'ben@example.org', '', 75, 'General'],
  ['Carla Nguyen', '', '555-0177', 18],
  ['Daniel Weiss', '', '', 9],
  ['Elena Petrova', 'elena@example.org', '', 4],
  ['Felix Andersen', '', '', 2],
  ['Gloria Haddad', '', '', 1],
  ['Hector Morales', 'hector@example.org', '', 50, 'Loose offering (plate)'],
];

const isoDay = (dayOfYear) => new Date(Date.UTC(Y, 0, 1 + dayOfYear)).toISOString().slice(0, 10);

// Every gift of the year, each with an amount no other gift has.
const gifts = [];
donors.forEach(([name, , , count, onlyFund], d) => {
  const initials = name.split(' ').map((part) => part[0]).join('');
  for (let i = 0; i < count; i += 1) {
    gifts.push({
      donor: d,
      date: isoDay(Math.floor((i * 360) / count) + d),
      fund: onlyFund ?? funds[(i + d) % funds.length][0],
      account: accounts[i % accounts.length][0],
      amountCents: 1500 + 97 * gifts.length,
      reference: i % 7 === 3 ? '' : `${initials}-${String(i + 1).padStart(3, '0')}`,
    });
  }
});

const juneExpenses = [
  ['2025-06-04', 'City Water', 'General', 'Operating Checking', 8425],
  ['2025-06-09', 'Roofing Supply Co.', longFund, 'Reserve Savings', 31250],
  ['2025-06-14', 'Camp Pinewood', 'Youth Ministry', 'Operating Checking', 12075],
  ['2025-06-18', 'Food Pantry', 'Loose offering (plate)', 'Petty Cash', 1830],
  ['2025-06-23', 'Office Depot', 'General', 'Petty Cash', 964],
];

// Four batches of June, their totals: $123.17, $84.33, $210.05 and $47.61.
const juneRemittances = [
  ['2025-06-06', 'Conference Treasurer', 'CHK 5101', [['Missions', 12317]]],
  ['2025-06-13', 'Relief Office', 'CHK 5102', [['World Relief', 8433]]],
  ['2025-06-20', 'Conference Treasurer', 'WIRE 77', [['Missions', 11000], ['World Relief', 10005]]],
  ['2025-06-27', 'Conference Treasurer', '', [['Missions', 4761]]],
];
const remittanceTotals = ['$123.17', '$84.33', '$210.05', '$47.61'];
const juneNotes = 'Counted by two ushers and reviewed by the finance team.';

const token = (r) => r.setup.ok.sessionToken;
const asAdmin = (cmd, input, name) => (r) => ({ ...(name ? { name } : {}), cmd, args: { input, sessionToken: token(r) } });

const printChurch = (setup) => [
  { cmd: 'accept_legal_terms', args: { input: { termsVersion: '2026-05-22.1', language: 'Spanish', accepted: true } } },
  { name: 'setup', cmd: 'create_initial_setup', args: { input: setup } },
  ...funds.map(([name, fundScope]) => asAdmin('create_fund', { name, description: '', fundScope })),
  ...accounts.map(([name, accountType, openingBalanceCents]) =>
    asAdmin('create_account', { name, accountType, description: '', openingBalanceCents }),
  ),
  ...donors.map(([name, email, phone], d) =>
    asAdmin('create_donor', { name, email, phone, preferredLanguage: 'English' }, `donor${d}`),
  ),
  ...gifts.map((gift) => (r) =>
    asAdmin('create_donation', {
      date: gift.date,
      donorId: r[`donor${gift.donor}`].ok.find((donor) => donor.name === donors[gift.donor][0]).id,
      weeklyBatchId: null,
      fund: gift.fund,
      account: gift.account,
      amountCents: gift.amountCents,
      reference: gift.reference,
    })(r),
  ),
  ...juneExpenses.map(([date, payee, fund, account, amountCents]) =>
    asAdmin('create_expense', { date, payee, fund, account, amountCents, category: 'Operations', reference: '', notes: '' }),
  ),
  ...juneRemittances.map(([date, recipient, reference, lines]) =>
    asAdmin('create_conference_remittance_batch', {
      date,
      account: 'Operating Checking',
      recipient,
      reference,
      notes: '',
      lines: lines.map(([fund, amountCents]) => ({ fund, amountCents, notes: '' })),
    }),
  ),
  asAdmin('close_month', { year: Y, month: 6, notes: juneNotes }),
];

// A church of 40 funds, each given to in June: a board report whose fund
// table runs over two pages.
const manyFunds = Array.from({ length: 40 }, (_, i) => `Ministry ${String(i + 1).padStart(2, '0')}`);
kinds.printManyFunds = [
  ...printChurch(english).slice(0, 2),
  asAdmin('create_account', { name: 'Operating Checking', accountType: 'Checking', description: '', openingBalanceCents: 0 }),
  asAdmin('create_donor', { name: 'Marta Delgado', email: '', phone: '', preferredLanguage: 'English' }, 'donor'),
  ...manyFunds.flatMap((name, i) => [
    asAdmin('create_fund', { name, description: '', fundScope: 'local' }),
    (r) =>
      asAdmin('create_donation', {
        date: `${Y}-06-${String(1 + (i % 28)).padStart(2, '0')}`,
        donorId: r.donor.ok[0].id,
        weeklyBatchId: null,
        fund: name,
        account: 'Operating Checking',
        amountCents: 1000 + i,
        reference: '',
      })(r),
  ]),
];

kinds.printEnglish = printChurch(english);
kinds.printSpanish = printChurch(spanish);

const money = (cents) =>
  new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' }).format(cents / 100);

// Waits for the printed PDF to be written in full and keeps it beside the
// screenshots under `name`, with its pages as PNG images; answers its path.
async function printed(app, page, name) {
  const kept = await keepPrintedPdf(app, page.driver, name);
  pageImages(kept, screenshotDir, name);
  // The print mode is taken off once the print is over.
  await page.driver.wait(
    async () => (await page.driver.executeScript('return document.documentElement.getAttribute("data-print-mode")')) === null,
    15000,
    'the print mode stayed on',
  );
  return kept;
}

// The faults found in the printouts of one run: all are reported at its end,
// so one run shows every printout's faults, not only the first.
const problems = [];
function expect(ok, message) {
  if (!ok) problems.push(message);
}
const expectSame = (actual, expected, message) =>
  expect(JSON.stringify(actual) === JSON.stringify(expected), `${message}: ${JSON.stringify(actual)}`);

// A header line as printed, letter-spaced capitals, with its spaces taken out.
const squeezed = (line) => line.replace(/\s+/g, '').toUpperCase();

const describePage = (pages, n) => `page ${n + 1} of ${pages.length}:\n  ${pages[n].join('\n  ')}`;

/**
 * What every printout must be: no blank page, nothing outside the printable
 * area (US Letter in landscape, half-inch margins), no empty logo box, no
 * page ending with one of `headings`, the letterhead's `together` lines on
 * one page, and every row (a line matching `row`) under a header line
 * (matching `header` once its spaces are taken out) on its own page. A long
 * table's header (`tableHeader`, matched as `header`) stands at most once on
 * a page, above all the page's rows: its parts break only at page ends.
 */
function checkSheet(file, { headings = [], row = null, header = null, together = [], tableHeader = null }) {
  const pages = pageLines(file);
  const { sizes, words } = pageWords(file);
  pages.forEach((lines, n) => expect(lines.length > 0, `page ${n + 1} of ${file} is blank`));
  const margin = 36;
  const outside = words.filter((word) => {
    const size = sizes[word.page - 1];
    return !(word.xMin >= margin - 1 && word.xMax <= size.width - margin + 1 && word.yMin >= margin - 1 && word.yMax <= size.height - margin + 1);
  });
  expectSame(
    outside.slice(0, 5).map((word) => `"${word.text}" on page ${word.page} at x ${word.xMin}-${word.xMax}, y ${word.yMin}-${word.yMax}`),
    [],
    `${file}: words stand outside the printable area`,
  );
  expect(!words.some((word) => word.text === 'Logo'), `${file}: an empty logo box is printed`);
  pages.forEach((lines, n) => {
    const last = (lines.at(-1) ?? '').toLowerCase();
    expect(!headings.some((heading) => heading.toLowerCase() === last), `${file}: a heading ends ${describePage(pages, n)}`);
    if (row !== null) {
      const firstRow = lines.findIndex((line) => row.test(line));
      if (firstRow >= 0) {
        expect(
          lines.slice(0, firstRow).some((line) => header.test(squeezed(line))),
          `${file}: rows without their header row start ${describePage(pages, n)}`,
        );
      }
    }
    if (tableHeader !== null) {
      const heads = lines.flatMap((line, i) => (tableHeader.test(squeezed(line)) ? [i] : []));
      const firstRow = lines.findIndex((line) => row.test(line));
      expect(
        heads.length <= 1 && (firstRow < 0 || heads.every((i) => i < firstRow)),
        `${file}: a header row stands in the middle of ${describePage(pages, n)}`,
      );
    }
  });
  if (together.length > 0) {
    const holding = together.map((text) =>
      pages.findIndex((lines) => lines.some((line) => squeezed(line).includes(squeezed(text)))),
    );
    expect(holding.every((n) => n >= 0 && n === holding[0]), `${file}: the letterhead lines ${JSON.stringify(together)} are not on one page (${holding})`);
  }
  return pages;
}

// A row of a donor letter or of the remittance table: a date of the year first.
const datedRow = /^\d\d\/\d\d\/2025\s/;
// The amount a row ends with.
const lastAmount = (line) => /(-?\$[\d,]+\.\d\d)$/.exec(line)?.[1];

/**
 * The donor letters of a PDF: each letter's first page holds the church's
 * name once and names its donor; no page names two donors; the letter's rows
 * are its gifts, each once; the long letter fits in 5 pages.
 */
function checkLetters(file, values, expectedDonors, texts) {
  const pages = checkSheet(file, {
    headings: [],
    row: datedRow,
    header: texts.header,
    tableHeader: texts.header,
    together: [values.churchName, texts.eyebrow],
  });
  const { words } = pageWords(file);
  const named = pages.map((lines) => donors.filter(([name]) => lines.some((line) => line.includes(name))).map(([name]) => name));
  named.forEach((names, n) => expect(names.length <= 1, `${file}: ${names.join(' and ')} on ${describePage(pages, n)}`));
  const starts = pages.flatMap((lines, n) => (lines.some((line) => line === values.churchName) ? [n] : []));
  expectSame(
    starts.map((n) => named[n][0]),
    expectedDonors,
    `${file}: the letters do not start on pages of their own, in order, each naming its donor`,
  );
  expectedDonors.forEach((name, index) => {
    const first = starts[index];
    const end = index + 1 < starts.length ? starts[index + 1] : pages.length;
    const d = donors.findIndex(([donor]) => donor === name);
    const own = gifts.filter((gift) => gift.donor === d);
    // A first page too full for the first gifts would have sent them whole to the next page.
    expect(pages[first].some((line) => datedRow.test(line)), `${file}: no gift on the first page of ${name}`);
    const rows = pages.slice(first, end).flat().filter((line) => datedRow.test(line));
    expectSame(
      rows.map(lastAmount).sort(),
      own.map((gift) => money(gift.amountCents)).sort(),
      `${file}: the letter of ${name} does not print each of its ${own.length} gifts once`,
    );
    expect(pages[end - 1].some((line) => squeezed(line).startsWith(squeezed(texts.total))), `${file}: no total on the last page of ${name}`);
    // The total's amount ends where the gifts' amounts above it end. (The
    // thanks line's total ends with a full stop, so it is no match.)
    const onLast = words.filter((word) => word.page === end);
    const total = money(own.reduce((sum, gift) => sum + gift.amountCents, 0));
    const totalWord = onLast.filter((word) => word.text === total).sort((a, b) => b.yMin - a.yMin)[0];
    const amountEnds = onLast
      .filter((word) => /^\$[\d,]+\.\d\d$/.test(word.text) && word !== totalWord)
      .map((word) => word.xMax);
    expect(
      totalWord !== undefined &&
        amountEnds.length > 0 &&
        amountEnds.every((x) => Math.abs(x - totalWord.xMax) <= 1),
      `${file}: the annual total of ${name} (${total}) ends at x ${totalWord?.xMax}, its gifts' amounts at ${[...new Set(amountEnds)]}`,
    );
    if (own.length === 135) expect(end - first <= 5, `${file}: the letter of ${name} takes ${end - first} pages`);
  });
  return pages;
}

const texts = {
  English: {
    open: { monthly: 'Monthly Close', annual: 'Annual Close', reports: 'Reports', statements: 'Annual Statements' },
    closed: 'closed',
    open_: 'open',
    calculateMonth: 'Calculate month',
    calculateYear: 'Calculate year',
    printChecklist: 'Print checklist',
    print: 'Print / Save PDF',
    calculate: 'Calculate report',
    boardTab: 'Board report',
    calculateBoard: 'Calculate board report',
    generate: 'Generate preview',
    checklistTitles: ['Monthly close checklist', 'Annual close checklist'],
    monthlyHeadings: ['Balance by fund / department', 'Balance by account'],
    annualHeadings: ['Net by month', 'Income by fund / department'],
    boardHeadings: ['Balance by fund / department', 'Balance by account', 'Notes'],
    conferenceHeadings: ['Recorded remittances'],
    boardHeader: /^(FUND\/DEPARTMENT|ACCOUNT|MONTH)(BEGINNING|TOTAL|NET)/,
    remittanceHeader: /^DATEFUNDACCOUNTRECIPIENTREFERENCE\/CHECKAMOUNT$/,
    letter: { header: /^DATEFUND\/DEPARTMENTREFERENCEAMOUNT$/, eyebrow: 'Annual giving statement', total: 'Annual total' },
  },
  Spanish: {
    open: { monthly: 'Cierre mensual', annual: 'Cierre anual', reports: 'Reportes', statements: 'Estados anuales' },
    closed: 'cerrado',
    open_: 'abierto',
    calculateMonth: 'Calcular mes',
    calculateYear: 'Calcular año',
    printChecklist: 'Imprimir lista de control',
    print: 'Imprimir / Guardar PDF',
    calculate: 'Calcular reporte',
    boardTab: 'Reporte para la Junta',
    calculateBoard: 'Calcular reporte de junta',
    generate: 'Generar vista previa',
    checklistTitles: [],
    monthlyHeadings: ['Saldo por fondo / departamento', 'Saldo por cuenta'],
    annualHeadings: ['Neto por mes', 'Ingresos por fondo / departamento'],
    boardHeadings: ['Balance por fondo / departamento', 'Balance por cuenta', 'Notas'],
    conferenceHeadings: ['Remesas registradas'],
    boardHeader: /^(FONDO\/DEPARTAMENTO|CUENTA|MES)(BALANCE|SALDO|TOTAL|NETO)/,
    remittanceHeader: /^FECHAFONDOCUENTADESTINATARIOREFERENCIA\/CHEQUECANTIDAD$/,
    letter: { header: /^FECHAFONDO\/DEPARTAMENTOREFERENCIACANTIDAD$/, eyebrow: 'Resumen anual de donaciones', total: 'Total anual' },
  },
};

// A row of a board table: a fund's or an account's name, or a month of the
// year, then amounts.
const namedRow = new RegExp(
  `^(${[...funds.map(([name]) => name), ...accounts.map(([name]) => name)].map((name) => name.split(' ')[0]).join('|')}|2025-\\d\\d)\\b.*\\$[\\d,]+\\.\\d\\d$`,
);

async function printEverything(language, values, dashboard, prefix, size) {
  const app = await startPrepared(language === 'English' ? 'printEnglish' : 'printSpanish', { printToPdf: true });
  const t = texts[language];
  problems.length = 0;
  try {
    const page = ui(app.driver);
    await app.resize(...size);
    await signInTo(page, values.username, values.password, dashboard, null);

    // The monthly checklist and board report of June.
    const month = monthlyClosePage(page);
    await frame(page).open(t.open.monthly);
    await month.chooseMonth(Y, 6);
    await month.press(t.printChecklist);
    const monthlyChecklist = checkSheet(await printed(app, page, `${prefix}-monthly-checklist`), {});
    expectSame(monthlyChecklist.length, 1, 'pages of the monthly checklist');
    for (const step of [1, 2, 3, 4, 5, 6, 7, 8]) {
      expect(monthlyChecklist[0].some((line) => line.startsWith(`${step}.`)), `step ${step} of the monthly checklist`);
    }
    await month.press(t.calculateMonth);
    await month.waitStatus(t.closed);
    await month.press(t.print);
    const monthly = checkSheet(await printed(app, page, `${prefix}-monthly-report`), {
      headings: t.monthlyHeadings,
      row: namedRow,
      header: t.boardHeader,
      together: [values.churchName, values.address],
    });
    expectSame(monthly.length, 1, 'the monthly board report of six funds and three accounts fits one page');
    expect(monthly[0].some((line) => line.includes(juneNotes)), 'the notes print with the report');

    // The annual checklist and board report.
    const year = annualClosePage(page);
    await frame(page).open(t.open.annual);
    await year.typeYear(Y);
    await year.press(t.printChecklist);
    const annualChecklist = checkSheet(await printed(app, page, `${prefix}-annual-checklist`), {});
    expectSame(annualChecklist.length, 1, 'pages of the annual checklist');
    for (const step of [1, 2, 3, 4, 5, 6, 7, 8]) {
      expect(annualChecklist[0].some((line) => line.startsWith(`${step}.`)), `step ${step} of the annual checklist`);
    }
    await year.press(t.calculateYear);
    await year.waitStatus(t.open_);
    await year.press(t.print);
    checkSheet(await printed(app, page, `${prefix}-annual-report`), {
      headings: t.annualHeadings,
      row: namedRow,
      header: t.boardHeader,
      together: [values.churchName, values.address],
    });

    // The conference report and the board report of June on the Reports page.
    const reports = reportsPage(page);
    await frame(page).open(t.open.reports);
    await reports.setYear(Y);
    await reports.chooseMonth(6);
    await reports.press(t.calculate);
    await page.driver.wait(async () => (await reports.cards()).length === 3, 15000, 'the conference report never came');
    await reports.press(t.print);
    const conference = checkSheet(await printed(app, page, `${prefix}-conference-report`), {
      headings: t.conferenceHeadings,
      row: datedRow,
      header: t.remittanceHeader,
      together: [values.churchName, values.address],
    });
    expectSame(conference.length, 1, 'the conference report prints on one page, with no blank one after it');
    const remittanceRows = conference.flat().filter((line) => datedRow.test(line));
    expectSame(remittanceRows.map(lastAmount).sort(), [...remittanceTotals].sort(), 'every remittance prints with its amount');

    await reports.openTab(t.boardTab);
    await reports.press(t.calculateBoard);
    await page.driver.wait(async () => (await reports.cards()).length === 4, 15000, 'the board report never came');
    await reports.press(t.print);
    const board = checkSheet(await printed(app, page, `${prefix}-board-report`), {
      headings: t.boardHeadings,
      row: namedRow,
      header: t.boardHeader,
      together: [values.churchName, values.address],
    });
    expectSame(board.length, 1, 'the board report of six funds and three accounts fits one page');

    // The donor letters: all donors, then the donor of 135 gifts alone.
    const statements = statementsPage(page);
    await frame(page).open(t.open.statements);
    await statements.setYear(Y);
    await statements.chooseLanguage(language);
    await statements.press(t.generate);
    await page.driver
      .wait(async () => (await statements.letterCount()) === donors.length, 30000)
      .catch(async () => {
        await page.shot(`${prefix}-statements-failed`);
        throw new Error(`${await statements.letterCount()} letters came, not ${donors.length}`);
      });
    // On screen a long letter's page-sized tables read as one table under one header.
    const shownHeaders = await page.driver.executeScript(`
      return [...document.querySelectorAll('.annual-statement')].map((letter) =>
        [...letter.querySelectorAll('thead')].filter((head) => head.getClientRects().length > 0).length)`);
    expectSame(shownHeaders, donors.map(() => 1), 'header rows shown on screen per letter');
    await page.driver.executeScript('document.querySelectorAll(".statement-slice")[1].scrollIntoView({ block: "center" })');
    await page.shotHere(`${prefix}-statements-screen`);
    await statements.press(t.print);
    checkLetters(
      await printed(app, page, `${prefix}-statements-all`),
      values,
      donors.map(([name]) => name).sort(),
      t.letter,
    );
    await statements.chooseDonor('Marta Delgado');
    await statements.press(t.generate);
    await page.driver.wait(async () => (await statements.letterCount()) === 1, 30000, 'the letter never came');
    await statements.press(t.print);
    checkLetters(await printed(app, page, `${prefix}-statements-one`), values, ['Marta Delgado'], t.letter);
    assert.deepEqual(problems, [], `faults in the ${language} printouts`);
  } finally {
    await app.stop();
  }
}

describe('printouts', () => {
  test('a board report of 40 funds: the fund table runs over two pages, each under its header row', async () => {
    const app = await startPrepared('printManyFunds', { printToPdf: true });
    problems.length = 0;
    try {
      const page = ui(app.driver);
      await app.resize(1280, 820);
      await signInTo(page, english.username, english.password, 'Dashboard', null);
      const month = monthlyClosePage(page);
      await frame(page).open('Monthly Close');
      await month.chooseMonth(Y, 6);
      await month.press('Calculate month');
      await month.waitStatus('open');
      await month.press('Print / Save PDF');
      const pages = checkSheet(await printed(app, page, 'print-en-many-funds'), {
        headings: texts.English.monthlyHeadings,
        row: /^Ministry \d\d\s.*\$[\d,]+\.\d\d$/,
        header: texts.English.boardHeader,
        tableHeader: /^FUND\/DEPARTMENT/,
        together: [english.churchName, english.address],
      });
      // The table starts under the letterhead and totals, not on a page of its own, and runs over two.
      const fundRowsByPage = pages.map((lines) => lines.filter((line) => /^Ministry \d\d\s/.test(line)).length);
      expect(fundRowsByPage[0] > 0 && fundRowsByPage.filter((n) => n > 0).length === 2, `fund rows by page: ${fundRowsByPage}`);
      const rows = pages.flat().filter((line) => /^Ministry \d\d\s/.test(line));
      expectSame(rows.map((line) => line.split(/\s{2,}/)[0]), manyFunds, 'every fund once, in order');
      assert.deepEqual(problems, [], 'faults in the printout');
    } finally {
      await app.stop();
    }
  });

  test('English, from a 1280 x 820 window: every print mode prints sheets fit to hand out', () =>
    printEverything('English', english, 'Dashboard', 'print-en', [1280, 820]));

  test('Spanish, from a 1100 x 720 window: every print mode prints sheets fit to hand out', () =>
    printEverything('Spanish', spanish, 'Panel principal', 'print-es', [1100, 720]));
});
