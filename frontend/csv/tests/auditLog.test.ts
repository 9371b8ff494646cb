import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AuditLogEntry } from "../../ground/types";
import { auditLogCsvText, auditSummaryCsvText, exportAuditLogCsv } from "../auditLog";
import { blobText, catchDownloads } from "./downloads";

// The time of day as the web view writes it (its locale data decides the
// blank before "PM"), for the clock reading 14:05.
const time = (locale: string) =>
  new Date(2026, 0, 1, 14, 5).toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });

const entry = (id: number, fields: Partial<AuditLogEntry>): AuditLogEntry => ({
  id,
  action: "create",
  entityType: "fund",
  entityId: id,
  summary: "",
  beforeJson: "",
  afterJson: "",
  createdAt: "2026-05-03 14:05:09",
  ...fields,
});

// Newest first, as the core sends them.
const entries: AuditLogEntry[] = [
  entry(6, { action: "export", entityType: "audit_log", entityId: 0, summary: "Audit log CSV exported" }),
  entry(5, {
    action: "Update",
    entityType: "church_profile",
    entityId: 1,
    summary: "Church profile updated",
    beforeJson: '{"churchName":"Grace, North"}',
    afterJson: '{"churchName":"Grace \\"New\\""}',
  }),
  entry(4, { action: "archive", entityType: "fund", entityId: 12, summary: "Fund archived: Building, Roof" }),
  entry(3, {
    action: "create",
    entityType: "internal_transfer",
    entityId: 9,
    summary: "Internal transfer created: General to Missions",
  }),
  entry(2, { action: "close", entityType: "monthly_close", entityId: 202605, summary: "Month closed: 2026-05\nlate" }),
  entry(1, { action: "create", entityType: "user", entityId: 2, summary: "User role updated", createdAt: "" }),
];

describe("the audit log CSV", () => {
  it("is written byte for byte in English", () => {
    const d = `05/03/2026 ${time("en-US")}`;
    expect(auditLogCsvText(entries, "English", "Auto")).toBe(
      [
        "Date,Action,Entity,ID,Summary,Before,After",
        `${d},Export,Audit log,—,Audit log CSV exported,{},{}`,
        `${d},Update,Church profile,1,Church profile updated,"{""churchName"":""Grace, North""}","{""churchName"":""Grace \\""New\\""""}"`,
        `${d},archive,Fund,12,"Fund archived: Building, Roof",{},{}`,
        `${d},Create,internal_transfer,9,Internal transfer created: General to Missions,{},{}`,
        `${d},Close,Monthly close,202605,"Month closed: 2026-05\nlate",{},{}`,
        `,Create,User,2,User role updated,{},{}`,
        "",
      ].join("\n"),
    );
  });

  it("is written byte for byte in Spanish, with the church's date format", () => {
    const d = `2026-05-03 ${time("es-US")}`;
    expect(auditLogCsvText(entries, "Spanish", "YYYY-MM-DD")).toBe(
      [
        "Fecha,Acción,Entidad,ID,Resumen,Antes,Después",
        `${d},Exportar,Auditoría,—,Reporte de auditoría exportado en CSV,{},{}`,
        `${d},Actualizar,Perfil de la iglesia,1,Perfil de la iglesia actualizado,"{""churchName"":""Grace, North""}","{""churchName"":""Grace \\""New\\""""}"`,
        `${d},archive,Fondo,12,"Fondo archivado: Building, Roof",{},{}`,
        `${d},Crear,internal_transfer,9,Movimiento interno creado: General to Missions,{},{}`,
        `${d},Cerrar,Cierre mensual,202605,"Mes cerrado: 2026-05\nlate",{},{}`,
        `,Crear,Usuario,2,Rol de usuario actualizado,{},{}`,
        "",
      ].join("\n"),
    );
  });

  it.each([
    ["Fund archived: Roof", "Fondo archivado: Roof"],
    ["Donation voided: 12 and Expense voided: 4", "Donación anulada: 12 and Gasto anulado: 4"],
    ["Donation corrected/edited: #7", "Donación corregida/editada: #7"],
    ["Backup restored", "Backup restored"],
    ["Monthly board report CSV exported", "Reporte mensual a la junta exportado en CSV"],
  ])("Spanish summary %j -> %j", (english, spanish) => {
    expect(auditSummaryCsvText(english, "Spanish")).toBe(spanish);
    expect(auditSummaryCsvText(english, "English")).toBe(english);
  });
});

describe("exportAuditLogCsv", () => {
  type Reply = { ok?: unknown; error?: string };
  let sent: { handler: string; body: Record<string, unknown> }[];
  let dialogAnswer: Reply;
  let saveAnswer: Reply;

  beforeEach(() => {
    sent = [];
    dialogAnswer = { ok: "/home/ana/Descargas/auditoria.csv" };
    saveAnswer = { ok: null };
    const handler = (name: string) => ({
      postMessage: async (body: Record<string, unknown>) => {
        sent.push({ handler: name, body });
        if (name === "pennaroy") return saveAnswer;
        switch (body.op) {
          case "downloadDir":
            return { ok: "/home/ana/Descargas" };
          case "joinPath":
            return { ok: (body.args as { parts: string[] }).parts.join("/") };
          case "saveFile":
            return dialogAnswer;
          default:
            return { error: "unknown" };
        }
      },
    });
    vi.stubGlobal("webkit", { messageHandlers: { pennaroy: handler("pennaroy"), pennaroyShell: handler("pennaroyShell") } });
    // 23:30 on May 31 in Chicago is already June 1 in UTC: the file name takes the UTC date.
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-06-01T04:30:00Z"));
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("offers the dated name in the downloads folder, then has the core write and record the chosen file", async () => {
    await exportAuditLogCsv(entries.slice(0, 1), "Spanish", "Auto", "token-1");
    expect(sent.map((s) => s.body.op ?? s.body.cmd)).toEqual(["downloadDir", "joinPath", "saveFile", "save_text_file"]);
    expect(sent[2].body.args).toEqual({
      defaultPath: "/home/ana/Descargas/reporte-auditoria-2026-06-01-es.csv",
      filters: [{ name: "CSV", extensions: ["csv"] }],
    });
    expect(sent[3].body.args).toEqual({
      path: "/home/ana/Descargas/auditoria.csv",
      contents: auditLogCsvText(entries.slice(0, 1), "Spanish", "Auto"),
      sessionToken: "token-1",
      auditAction: "export",
      auditEntityType: "audit_log",
      auditEntityId: 0,
      auditSummary: "Audit log CSV exported",
    });
  });

  it("writes and records nothing when the dialog is cancelled", async () => {
    dialogAnswer = { ok: null };
    await exportAuditLogCsv(entries, "English", "Auto", "token-1");
    expect(sent.map((s) => s.body.op ?? s.body.cmd)).toEqual(["downloadDir", "joinPath", "saveFile"]);
    expect((sent[2].body.args as { defaultPath: string }).defaultPath).toBe(
      "/home/ana/Descargas/audit-log-report-2026-06-01-en.csv",
    );
  });

  it("ends quietly when the core refuses the write", async () => {
    saveAnswer = { error: "Session expired. Please sign in again." };
    await expect(exportAuditLogCsv(entries, "English", "Auto", "old")).resolves.toBeUndefined();
  });

  it("without a session token hands the file to the web view under the same name", async () => {
    const caught = catchDownloads();
    try {
      await exportAuditLogCsv(entries, "English", "Auto");
      expect(caught.downloads.map((d) => d.fileName)).toEqual(["audit-log-report-2026-06-01-en.csv"]);
      expect(await blobText(caught.downloads[0].blob)).toBe(auditLogCsvText(entries, "English", "Auto"));
      expect(sent).toEqual([]);
    } finally {
      caught.restore();
    }
  });
});
