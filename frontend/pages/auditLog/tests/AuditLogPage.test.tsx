import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AuditJournalIntegrityResult, AuditLogEntry } from "../../../ground/types";
import { AuditLogPage, type AuditLogPageProps } from "../AuditLogPage";

afterEach(cleanup);

const entries: AuditLogEntry[] = [
  {
    id: 7,
    action: "close",
    entityType: "monthly_close",
    entityId: 202605,
    summary: "Month closed: 2026-05",
    beforeJson: "",
    afterJson: '{"status":"closed"}',
    createdAt: "2026-06-01 09:30:00",
  },
  {
    id: 3,
    action: "update",
    entityType: "church_profile",
    entityId: 1,
    summary: "Church profile updated",
    beforeJson: '{"churchName":"Old"}',
    afterJson: '{"churchName":"New"}',
    createdAt: "",
  },
];

const broken: AuditJournalIntegrityResult = {
  isValid: false,
  totalEntries: 12,
  lastSequence: 12,
  lastHash: "ab",
  stateSequence: 11,
  stateLastHash: "cd",
  checkedAtUnix: 0,
  problems: ["Line 4 hash mismatch.", "State sequence 11 does not match the last entry 12."],
};

function draw(props: Partial<AuditLogPageProps>) {
  const handlers = { onLoad: vi.fn(), onVerifyJournal: vi.fn(), onExportCsv: vi.fn() };
  render(
    <AuditLogPage
      language="English"
      dateFormat="Auto"
      auditLogs={null}
      error=""
      journalIntegrity={null}
      journalIntegrityError=""
      canVerifyJournal
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

const rowsText = () =>
  within(document.querySelector("tbody") as HTMLElement)
    .getAllByRole("row")
    .map((row) => within(row).getAllByRole("cell").map((cell) => cell.textContent));

describe("the Audit Log page", () => {
  it("shows the entries in the order received, in Spanish words, with the JSON images as they are", () => {
    draw({ language: "Spanish", auditLogs: entries });
    expect(screen.getAllByRole("columnheader").map((h) => h.textContent)).toEqual([
      "Fecha",
      "Acción",
      "Entidad",
      "Resumen",
      "Antes",
      "Después",
    ]);
    const rows = rowsText();
    expect(rows[0].slice(1)).toEqual(["cerrar", "cierre mensual", "Mes cerrado: 2026-05", "—", '{"status":"closed"}']);
    expect(rows[0][0]).toMatch(/^01\/06\/2026 09:30/);
    expect(rows[1]).toEqual(["", "actualizar", "church profile", "Church profile updated", '{"churchName":"Old"}', '{"churchName":"New"}']);
    expect(document.querySelectorAll("tbody code")).toHaveLength(3);
  });

  // Nothing is loaded on opening the page: until a load answers, the table
  // must not claim the log is empty (a church with a thousand entries read
  // "No audit entries yet.").
  it.each([
    ["English", null, "Audit entries are not loaded yet. Click “Refresh audit” to load them."],
    ["Spanish", null, "Las entradas de auditoría todavía no están cargadas. Haz clic en “Actualizar auditoría” para cargarlas."],
    ["English", [], "No audit entries yet."],
    ["Spanish", [], "Todavía no hay entradas de auditoría."],
  ] as const)("in %s, an empty table with entries %j reads its line, and offers no export", (language, auditLogs, line) => {
    draw({ language, auditLogs });
    expect(rowsText()).toEqual([[line]]);
    expect((screen.getByRole("button", { name: language === "English" ? "Export CSV" : "Exportar CSV" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("offers the export once entries are loaded", () => {
    const handlers = draw({ auditLogs: entries });
    screen.getByRole("button", { name: "Export CSV" }).click();
    expect(handlers.onExportCsv).toHaveBeenCalledTimes(1);
  });

  it("shows a failed check as a red box with the counts and one item per problem", () => {
    draw({ journalIntegrity: broken });
    const box = document.querySelector(".journal-result") as HTMLElement;
    expect(box.className).toContain("error-message");
    expect(box.querySelector("strong")?.textContent).toBe("Hidden journal problems detected");
    expect(box.textContent).toContain("Entries: 12 · Last sequence: 12 · State sequence: 11");
    expect([...box.querySelectorAll("li")].map((li) => li.textContent)).toEqual(broken.problems);
  });

  it("shows an intact journal as a green box without a list", () => {
    draw({ language: "Spanish", journalIntegrity: { ...broken, isValid: true, stateSequence: 12, problems: [] } });
    const box = document.querySelector(".journal-result") as HTMLElement;
    expect(box.className).toContain("success-message");
    expect(box.textContent).toBe("Journal oculto íntegroEntradas: 12 · Última secuencia: 12 · Secuencia del estado: 12");
    expect(box.querySelector("ul")).toBeNull();
  });

  it("hides the check, its help, its result and its error from a Treasurer or Viewer", () => {
    draw({ canVerifyJournal: false, journalIntegrity: broken, journalIntegrityError: "Permission denied.", error: "Session expired. Please sign in again." });
    expect(screen.queryByRole("button", { name: "Verify hidden journal" })).toBeNull();
    expect(screen.queryByText(/recalculates the hidden journal/)).toBeNull();
    expect(document.querySelector(".journal-result")).toBeNull();
    expect(screen.getAllByRole("alert").map((line) => line.textContent)).toEqual(["Session expired. Please sign in again."]);
  });
});
