import { describe, expect, it } from "vitest";
import { auditDisplayText } from "../displayText";

describe("auditDisplayText", () => {
  it.each([
    // text, English, Spanish
    ["", "", ""],
    ["create", "create", "crear"],
    ["weekly_batch", "weekly batch", "lote semanal"],
    ["conference_remittance_batch", "conference remittance batch", "remesa a la conferencia"],
    ["church_profile", "church profile", "church profile"],
    ["Weekly_batch", "Weekly batch", "Weekly batch"],
    ["Month closed: 2026-05", "Month closed: 2026-05", "Mes cerrado: 2026-05"],
    [
      "Internal transfer created: General to Missions to Youth",
      "Internal transfer created: General to Missions to Youth",
      "Movimiento interno creado: General a Missions a Youth",
    ],
    // The first matching prefix in the table's order wins.
    ["Fund destination updated: Roof", "Fund destination updated: Roof", "Destino del fondo actualizado: Roof"],
    ["Donor created: Ana_Ruiz", "Donor created: Ana Ruiz", "Donante creado: Ana_Ruiz"],
    // No prefix: underscores become blanks, " to " stays.
    ["User role updated: sam to Viewer", "User role updated: sam to Viewer", "User role updated: sam to Viewer"],
    ["Audit log CSV exported", "Audit log CSV exported", "Audit log CSV exported"],
    ["Monthly board report CSV exported for 2026-05", "Monthly board report CSV exported for 2026-05", "CSV del reporte mensual para la junta exportado for 2026-05"],
  ])("%j", (text, english, spanish) => {
    expect(auditDisplayText(text, "English")).toBe(english);
    expect(auditDisplayText(text, "Spanish")).toBe(spanish);
  });
});
