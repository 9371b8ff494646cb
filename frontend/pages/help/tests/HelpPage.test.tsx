import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { HelpPage } from "../HelpPage";
import { helpCards, helpSteps } from "../steps";

afterEach(cleanup);

// The bold names of each card, fixed in both languages.
const boldNames = {
  English: {
    weekly: ["Weekly Batches", "Donors", "Donations"],
    expenses: ["Expenses"],
    corrections: ["Edit", "Void", "Weekly Batches", "Monthly Close", "Audit Log", "hidden journal"],
    monthEnd: ["Monthly Close", "Calculate month", "Export CSV", "Print / Save PDF", "Close month", "Reopen"],
    annual: ["Annual Statements", "All donors", "Generate preview", "Print / Save PDF"],
    annualClose: ["Annual Close", "Calculate year", "Annual Statements", "Export CSV", "Print / Save PDF", "Close year"],
    backups: ["Backup", "Create Encrypted Backup"],
  },
  Spanish: {
    weekly: ["Cierre semanal", "Donantes", "Donaciones"],
    expenses: ["Gastos"],
    corrections: ["Editar", "Anular", "Cierre semanal", "Cierre mensual", "Auditoría", "journal oculto"],
    monthEnd: ["Cierre mensual", "Calcular mes", "Exportar CSV", "Imprimir / Guardar PDF", "Cerrar mes", "Reabrir"],
    annual: ["Estados anuales", "Todos los donantes", "Generar vista previa", "Imprimir / Guardar PDF"],
    annualClose: ["Cierre anual", "Calcular año", "Estados anuales", "Exportar CSV", "Imprimir / Guardar PDF", "Cerrar año"],
    backups: ["Copia de seguridad", "Crear copia de seguridad cifrada"],
  },
} as const;

const stepCounts = { weekly: 8, expenses: 4, corrections: 6, monthEnd: 8, annual: 5, annualClose: 7, backups: 7 };

describe("the Help page", () => {
  it.each(["English", "Spanish"] as const)("has seven cards with their step counts and bold names in %s", (language) => {
    render(<HelpPage language={language} userRole="Admin" />);
    const cards = [...document.querySelectorAll(".help-grid .help-card")];
    expect(cards).toHaveLength(7);
    cards.forEach((card, index) => {
      const name = helpCards[index];
      expect(card.querySelectorAll("ol > li")).toHaveLength(stepCounts[name]);
      expect(helpSteps[language][name]).toHaveLength(stepCounts[name]);
      const bold = new Set([...card.querySelectorAll("li strong")].map((b) => b.textContent));
      expect([...bold].sort()).toEqual([...new Set(boldNames[language][name])].sort());
    });
  });

  it("turns every text into Spanish, the legal notice included, with its own choice only", () => {
    render(<HelpPage language="English" userRole="Admin" />);
    expect(screen.getByText("Your role: Admin")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Help language"), { target: { value: "Spanish" } });
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Cómo usar Pennaroy sin estrés");
    expect(screen.getByText("Tu rol: Administrador")).toBeTruthy();
    const legal = document.querySelector(".legal-box") as HTMLElement;
    expect(within(legal).getByText("Uso bajo su propia responsabilidad")).toBeTruthy();
    expect(legal.textContent).toContain("Aviso importante:");
    expect(document.querySelector(".calm-box p:last-child")?.textContent).toMatch(/^No borres ni adivines\./);
  });

  it("starts each visit in the interface language", () => {
    const { unmount } = render(<HelpPage language="Spanish" userRole="Viewer" />);
    expect(screen.getByText("Tu rol: Lector")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Idioma de ayuda"), { target: { value: "English" } });
    expect(screen.getByText("Your role: Viewer")).toBeTruthy();
    unmount();
    render(<HelpPage language="Spanish" userRole="Viewer" />);
    expect(screen.getByText("Tu rol: Lector")).toBeTruthy();
  });

  it.each(["English", "Spanish"] as const)("shows an unknown role as it is in %s", (language) => {
    render(<HelpPage language={language} userRole="Auditor" />);
    expect(document.querySelector(".user-pill")?.textContent).toMatch(/: Auditor$/);
  });
});
