import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AnnualDonorStatement, AnnualSummary, ChurchProfile, MonthlySummary } from "../../ground/types";
import type { PeriodBalanceRow } from "../../period/tables";
import {
  annualBoardCsvText,
  closeStatusLabel,
  conferenceReportCsvText,
  exportAnnualBoardCsv,
  exportConferenceReportCsv,
  exportMonthlyBoardCsv,
  exportStatementDetailCsv,
  exportStatementSummaryCsv,
  monthlyBoardCsvText,
  statementDetailCsvText,
  statementSummaryCsvText,
} from "../index";
import { blobText, catchDownloads } from "./downloads";

// The time of day as the web view writes it, for the clock reading 15:30.
const time = (locale: string) =>
  new Date(2026, 0, 1, 15, 30).toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });

const profile: ChurchProfile = {
  churchName: "Grace Church, North",
  address: "1 Main St",
  city: "Springfield",
  state: "IL",
  zipCode: "62701",
  phone: "",
  email: "",
  defaultLanguage: "English",
  dateFormat: "Auto",
  logoPath: "",
};

const conferenceReport = {
  year: 2026,
  month: 3,
  totalCents: 123450,
  byFund: [
    { name: "Missions", totalCents: 100000 },
    { name: 'Tithe "Conference"', totalCents: 23450 },
  ],
};

const monthly: MonthlySummary = {
  year: 2026,
  month: 3,
  totalIncomeCents: 35500,
  totalExpenseCents: 10500,
  netCents: 25000,
  closeStatus: "closed",
  closeNotes: 'Reviewed, "all" good',
  closedAt: "2026-04-02 15:30:00",
  byFund: [
    { name: "General", totalCents: 20500 },
    { name: "Building, Roof", totalCents: 15000 },
  ],
  byAccount: [{ name: "Checking", totalCents: 35500 }],
  boardSummary: "",
};

const row = (name: string, b: number, i: number, e: number): PeriodBalanceRow => ({
  name,
  beginningBalanceCents: b,
  incomeCents: i,
  expenseCents: e,
  endingBalanceCents: b + i - e,
});

const fundRows = [row("General", 4000, 20500, 9500), row("Building, Roof", 0, 15000, 16250)];
const accountRows = [row("Checking", 0, 35500, 10500)];

describe("the conference report CSV", () => {
  it("is written byte for byte in both languages", () => {
    expect(conferenceReportCsvText(conferenceReport, profile, "English")).toBe(
      "Section,Name,Amount,Notes\n" +
        'Report,"Grace Church, North",,3/2026\n' +
        "Summary,Total to conference,1234.50,Posted donations in conference-designated funds\n" +
        "Funds,,,\n" +
        "Conference fund,Missions,1000.00,\n" +
        'Conference fund,"Tithe ""Conference""",234.50,\n',
    );
    expect(conferenceReportCsvText({ ...conferenceReport, byFund: [] }, null, "Spanish")).toBe(
      "Sección,Nombre,Cantidad,Notas\n" +
        "Reporte,Pennaroy,,3/2026\n" +
        "Resumen,Total a la conferencia,1234.50,Donaciones registradas en fondos destinados a la conferencia\n" +
        "Fondos,,,\n",
    );
  });
});

describe("the monthly board CSV", () => {
  it("is written byte for byte in English", () => {
    expect(monthlyBoardCsvText(monthly, profile, fundRows, accountRows, "English", "Auto")).toBe(
      [
        "Section,Name,Amount,Notes",
        'Report,"Grace Church, North",,3/2026',
        "Summary,Total income,355.00,Posted donations",
        "Summary,Total expenses,105.00,Posted expenses",
        "Summary,Net activity,250.00,Income minus expenses",
        "Summary,Close status,,closed",
        `Summary,Closed at,,04/02/2026 ${time("en-US")}`,
        "Fund balance,,,Beginning balance + income - outflows = ending balance",
        "Fund balance,General,150.00,Beginning: 40.00 | Income: 205.00 | Expenses / outflows: 95.00 | Ending: 150.00",
        'Fund balance,"Building, Roof",-12.50,Beginning: 0.00 | Income: 150.00 | Expenses / outflows: 162.50 | Ending: -12.50',
        "Income by fund / department,,,",
        "Income by fund / department,General,205.00,",
        'Income by fund / department,"Building, Roof",150.00,',
        "Balance by account,,,Beginning balance + income - outflows = ending balance",
        "Balance by account,Checking,250.00,Beginning: 0.00 | Income: 355.00 | Expenses / outflows: 105.00 | Ending: 250.00",
        'Notes,Close notes,,"Reviewed, ""all"" good"',
        "",
      ].join("\n"),
    );
  });

  it("in Spanish, for an open month without account rows, stands the core's deposits in and has no notes row", () => {
    const open = { ...monthly, closeStatus: "open", closedAt: "", closeNotes: "   ", byFund: [] };
    expect(monthlyBoardCsvText(open, { ...profile, churchName: "" }, [], [], "Spanish", "DD/MM/YYYY")).toBe(
      [
        "Sección,Nombre,Cantidad,Notas",
        "Reporte,,,3/2026",
        "Resumen,Total de ingresos,355.00,Donaciones registradas",
        "Resumen,Total de gastos,105.00,Gastos registrados",
        "Resumen,Actividad neta,250.00,Ingresos menos gastos",
        "Resumen,Estado de cierre,,abierto",
        "Resumen,Cerrado el,,No cerrado",
        "Balance por fondo,,,Saldo inicial + ingresos - salidas = saldo final",
        "Ingresos por fondo / departamento,,,",
        "Balance por cuenta,,,Saldo inicial + ingresos - salidas = saldo final",
        "Balance por cuenta,Checking,355.00,Saldo inicial: 0.00 | Ingresos: 355.00 | Gastos / salidas: 0.00 | Saldo final: 355.00",
        "",
      ].join("\n"),
    );
  });

  it.each([
    ["closed", "English", "closed"],
    ["CLOSED", "Spanish", "cerrado"],
    ["Reopened", "Spanish", "reabierto"],
    ["open", "Spanish", "abierto"],
    ["pending", "Spanish", "pending"],
  ] as const)("writes the status %s in %s as %s", (status, language, shown) => {
    expect(closeStatusLabel(status, language)).toBe(shown);
  });
});

describe("the annual board CSV", () => {
  const annual: AnnualSummary = {
    year: 2026,
    totalIncomeCents: 100000,
    totalExpenseCents: 101250,
    netCents: -1250,
    closeStatus: "reopened",
    closeNotes: "",
    closedAt: "",
    byFund: [{ name: "March Missions", totalCents: 100000 }],
    byAccount: [{ name: "Checking", totalCents: 100000 }],
    byMonth: [
      { name: "2026-01", totalCents: 0 },
      { name: "2026-02", totalCents: -1250 },
    ],
    boardSummary: "",
    unclosedMonths: [],
    negativeFunds: [],
    negativeAccounts: [],
  };

  it("is written byte for byte with English labels, the status as stored, and no final line feed", () => {
    expect(annualBoardCsvText(annual, profile, "Auto", "Spanish")).toBe(
      [
        "Section,Name,Amount,Notes",
        'Report,"Grace Church, North",,2026',
        "Summary,Total income,1000.00,Posted donations",
        "Summary,Total expenses,1012.50,Posted expenses",
        "Summary,Net activity,-12.50,Income minus expenses",
        "Summary,Close status,,reopened",
        "Summary,Closed at,,Not closed",
        "Net by month,,,",
        "Net by month,2026-01,0.00,",
        "Net by month,2026-02,-12.50,",
        "Income by fund / department,,,",
        "Income by fund / department,March Missions,1000.00,",
        "Deposits by account,,,",
        "Deposits by account,Checking,1000.00,",
        "Notes,Annual close notes,,",
      ].join("\n"),
    );
  });

  it("writes the close time in the date format and language given", () => {
    const closed = { ...annual, closeStatus: "closed", closedAt: "2027-01-05 15:30:00", closeNotes: "Line one\nline two" };
    const text = annualBoardCsvText(closed, null, "DD/MM/YYYY", "Spanish");
    expect(text).toContain(`Summary,Closed at,,05/01/2027 ${time("es-US")}\n`);
    expect(text.startsWith("Section,Name,Amount,Notes\nReport,Pennaroy,,2026\n")).toBe(true);
    expect(text.endsWith('\nNotes,Annual close notes,,"Line one\nline two"')).toBe(true);
  });
});

describe("the donor statement CSVs", () => {
  const statement = (donorName: string, donations: [string, string, string, number][]): AnnualDonorStatement => ({
    donorId: 1,
    donorName,
    donorEmail: "ana@example.org",
    donorPhone: "555-0100",
    language: "Spanish",
    year: 2025,
    totalCents: donations.reduce((sum, d) => sum + d[3], 0),
    donations: donations.map(([date, fund, reference, amountCents]) => ({ date, fund, reference, amountCents })),
  });
  const statements = [
    statement("Ana, María", [
      ["2025-01-05", "General", "chk 12", 5000],
      ["2025-12-28", "Missions", "", 1005],
    ]),
    statement('Bob "B"', [["2025-07-04", "General", "", 250000]]),
  ];

  it("writes the detail byte for byte, dates in the letter language, no final line feed", () => {
    expect(statementDetailCsvText(statements, "Auto", "Spanish")).toBe(
      [
        "Year,Donor,Donor Email,Donor Phone,Donation Date,Fund / Department,Reference,Amount",
        '2025,"Ana, María",ana@example.org,555-0100,05/01/2025,General,chk 12,50.00',
        '2025,"Ana, María",ana@example.org,555-0100,28/12/2025,Missions,,10.05',
        '2025,"Bob ""B""",ana@example.org,555-0100,04/07/2025,General,,2500.00',
      ].join("\n"),
    );
    expect(statementDetailCsvText([], "Auto", "English")).toBe(
      "Year,Donor,Donor Email,Donor Phone,Donation Date,Fund / Department,Reference,Amount",
    );
  });

  it("writes the summary byte for byte", () => {
    expect(statementSummaryCsvText(statements)).toBe(
      [
        "Year,Donor,Donor Email,Donor Phone,Donation Count,Annual Total",
        '2025,"Ana, María",ana@example.org,555-0100,2,60.05',
        '2025,"Bob ""B""",ana@example.org,555-0100,1,2500.00',
      ].join("\n"),
    );
  });
});

describe("the export paths", () => {
  let caught: ReturnType<typeof catchDownloads>;
  type Reply = { ok?: unknown; error?: string };
  let sent: { handler: string; body: Record<string, unknown> }[];

  beforeEach(() => {
    caught = catchDownloads();
    sent = [];
    const handler = (name: string) => ({
      postMessage: async (body: Record<string, unknown>): Promise<Reply> => {
        sent.push({ handler: name, body });
        if (name === "pennaroy") return { ok: null };
        if (body.op === "downloadDir") return { ok: "/home/ana/Downloads" };
        if (body.op === "joinPath") return { ok: (body.args as { parts: string[] }).parts.join("/") };
        if (body.op === "saveFile") return { ok: "/home/ana/Downloads/chosen.csv" };
        return { error: "unknown" };
      },
    });
    vi.stubGlobal("webkit", { messageHandlers: { pennaroy: handler("pennaroy"), pennaroyShell: handler("pennaroyShell") } });
  });

  afterEach(() => {
    caught.restore();
    vi.unstubAllGlobals();
  });

  const saved = () => sent.find((s) => s.body.cmd === "save_text_file")?.body.args as Record<string, unknown>;
  const offered = () => (sent.find((s) => s.body.op === "saveFile")?.body.args as { defaultPath: string }).defaultPath;

  it("downloads the Monthly Close page's board report without a language suffix and records nothing", async () => {
    await exportMonthlyBoardCsv(monthly, profile, fundRows, accountRows, "Spanish", "Auto");
    expect(sent).toEqual([]);
    expect(caught.downloads.map((d) => d.fileName)).toEqual(["monthly-board-report-2026-03.csv"]);
    expect(await blobText(caught.downloads[0].blob)).toBe(
      monthlyBoardCsvText(monthly, profile, fundRows, accountRows, "Spanish", "Auto"),
    );
  });

  it.each([
    ["English", "/home/ana/Downloads/monthly-board-report-2026-03-en.csv"],
    ["Spanish", "/home/ana/Downloads/reporte-junta-2026-03-es.csv"],
  ] as const)("saves the Reports page's board report in %s through the dialog, recorded", async (language, path) => {
    await exportMonthlyBoardCsv(monthly, profile, fundRows, accountRows, language, "Auto", "token-7");
    expect(offered()).toBe(path);
    expect(saved()).toEqual({
      path: "/home/ana/Downloads/chosen.csv",
      contents: monthlyBoardCsvText(monthly, profile, fundRows, accountRows, language, "Auto"),
      sessionToken: "token-7",
      auditAction: "export",
      auditEntityType: "monthly_board_report",
      auditEntityId: 202603,
      auditSummary: "Monthly board report CSV exported",
    });
    expect(caught.downloads).toEqual([]);
  });

  it("saves the conference report through the dialog, recorded", async () => {
    await exportConferenceReportCsv(conferenceReport, profile, "Spanish", "token-7");
    expect(offered()).toBe("/home/ana/Downloads/reporte-conferencia-2026-03-es.csv");
    expect(saved()).toMatchObject({
      contents: conferenceReportCsvText(conferenceReport, profile, "Spanish"),
      auditEntityType: "conference_report",
      auditEntityId: 202603,
      auditSummary: "Conference report CSV exported",
    });
  });

  it("downloads the annual board and statement files under their names", async () => {
    const annual = {
      year: 2026, totalIncomeCents: 0, totalExpenseCents: 0, netCents: 0, closeStatus: "open", closeNotes: "",
      closedAt: "", byFund: [], byAccount: [], byMonth: [], boardSummary: "", unclosedMonths: [], negativeFunds: [],
      negativeAccounts: [],
    };
    exportAnnualBoardCsv(annual, profile);
    exportStatementDetailCsv([], 2027, "Auto", "English");
    exportStatementSummaryCsv([], 2027);
    expect(caught.downloads.map((d) => d.fileName)).toEqual([
      "annual-board-report-2026.csv",
      "annual-donor-statements-2027.csv",
      "annual-donor-statements-summary-2027.csv",
    ]);
    expect(sent).toEqual([]);
  });
});
