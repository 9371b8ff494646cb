import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Donor } from "../../../ground/types";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import { testPageContext } from "../../testing";
import type { PageContext } from "../../types";
import recorded from "./statements.answers.json";
import { donorsGiven } from "./statements.scenarios.mjs";

const answers = recorded as unknown as Record<string, Exchange[]>;

let core: ReplayCore;
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const exports: string[] = [];
vi.mock("../../../csv", () => ({
  exportStatementSummaryCsv: (_s: unknown[], year: number) => exports.push(`summary ${year}`),
  exportStatementDetailCsv: (_s: unknown[], year: number, format: string, language: string) =>
    exports.push(`detail ${year} ${format} ${language}`),
}));
vi.mock("../../../print/print", () => ({ printAnnualStatements: async () => exports.push("print") }));

const { AnnualStatementsRoute } = await import("../index");

const token = answers.statements[0].args.sessionToken as string;
const donors: Donor[] = donorsGiven.map((donor, index) => ({ ...donor, id: index + 1, yearTotalCents: 0, status: "active" }));
const profile = {
  churchName: "Grace Chapel",
  address: "12 Elm Street",
  city: "Springfield",
  state: "IL",
  zipCode: "62701",
  phone: "",
  email: "office@grace.example",
  dateFormat: "Auto",
  logoPath: "",
};

function Live({ app }: { app: PageContext }) {
  const state = useSyncExternalStore(app.store.subscribe, app.store.get);
  return <AnnualStatementsRoute app={{ ...app, state }} />;
}

function show(language: "English" | "Spanish" = "English") {
  core = replayCore(answers.statements);
  const app = testPageContext({
    role: "Viewer",
    language,
    state: {
      sessionToken: token,
      churchProfile: { ...profile, defaultLanguage: language },
      donors,
      statementFilters: { year: 2026, language: "English", donorId: "" },
    },
  });
  render(<Live app={app} />);
  return app;
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const field = (name: string) => document.querySelector(`[name=${name}]`) as HTMLInputElement;
const choose = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
const summaryLine = () => document.querySelector(".statement-summary")?.textContent;
const letters = () => [...document.querySelectorAll(".annual-statement")] as HTMLElement[];
const rowsOf = (letter: HTMLElement) =>
  [...letter.querySelectorAll("tr")].map((row) => [...row.children].map((cell) => cell.textContent));

afterEach(() => {
  cleanup();
  exports.length = 0;
  expect(core.unrecorded).toEqual([]);
});

describe("the Annual Statements page", () => {
  it("generates every donor's letter of the year, with the summary line worked out by hand", async () => {
    show();
    expect(button("Export summary CSV").disabled).toBe(true);
    expect(button("Print / Save PDF").disabled).toBe(true);
    fireEvent.click(button("Generate preview"));
    await screen.findByText("Ana Díaz");
    // Ana 123.45 + 50.00, Bob 20.00 (his voided 5.00 and his 2025 gift left out); Carla gave nothing in 2026.
    expect(summaryLine()).toBe("2 donor statements · $193.45 total giving for 2026");
    const [ana, bob] = letters();
    expect(letters()).toHaveLength(2);
    expect(within(ana).getByRole("heading", { level: 1 }).textContent).toBe("Grace Chapel");
    expect(ana.textContent).toContain("Springfield, IL 62701office@grace.example");
    expect(ana.querySelector(".statement-recipient")!.textContent).toBe("Ana Díazana@example.org555-0101");
    expect(ana.textContent).toContain(
      "Thank you for your giving during 2026. According to our records, your total giving was $173.45.",
    );
    expect(rowsOf(ana)).toEqual([
      ["Date", "Fund / Department", "Reference", "Amount"],
      ["03/05/2026", "Tithes", "CHK 101", "$123.45"],
      ["11/20/2026", "Missions", "—", "$50.00"],
      ["Annual total", "$173.45"],
    ]);
    expect(bob.querySelector(".statement-recipient")!.textContent).toBe("Bob Lee");
    expect(ana.querySelector(".statement-logo")).toBeNull();

    fireEvent.click(button("Export summary CSV"));
    fireEvent.click(button("Export detail CSV"));
    fireEvent.click(button("Print / Save PDF"));
    expect(exports).toEqual(["summary 2026", "detail 2026 Auto English", "print"]);
  });

  it("re-renders the letters in the other letter language at once, without asking again", async () => {
    show();
    fireEvent.click(button("Generate preview"));
    await screen.findByText("Ana Díaz");
    choose("statementLanguage", "Spanish");
    const [ana] = letters();
    expect(ana.textContent).toContain(
      "Gracias por sus donaciones durante el año 2026. Según nuestros registros, el total recibido fue $173.45.",
    );
    expect(rowsOf(ana)[1]).toEqual(["05/03/2026", "Tithes", "CHK 101", "$123.45"]);
    expect(rowsOf(ana)[3]).toEqual(["Total anual", "$173.45"]);
    expect(button("Generate preview")).toBeTruthy();
    expect(core.calls("get_annual_donor_statements")).toHaveLength(1);
    fireEvent.click(button("Export detail CSV"));
    expect(exports).toEqual(["detail 2026 Auto Spanish"]);
  });

  it("in Spanish, one donor's letter reads one statement; a donor who gave nothing empties the list", async () => {
    const app = show("Spanish");
    choose("statementLanguage", "Spanish");
    choose("statementDonor", "1");
    fireEvent.click(button("Generar vista previa"));
    await screen.findByText("Ana Díaz");
    expect(summaryLine()).toBe("1 estado de donante · $173.45 donados en 2026");
    expect(core.calls("get_annual_donor_statements")[0].input).toEqual({ year: 2026, language: "Spanish", donorId: 1 });

    choose("statementDonor", "3");
    choose("statementLanguage", "English");
    fireEvent.click(button("Generar vista previa"));
    await screen.findByText("No se encontraron donaciones registradas para ese año.");
    expect(letters()).toHaveLength(0);
    expect(summaryLine()).toBeUndefined();
    expect(button("Exportar resumen CSV").disabled).toBe(true);
    expect(app.store.get().statements).toEqual([]);
  });

  it("an emptied year asks for year 0 and shows the core's text, keeping the letters; a changed year shows in the summary", async () => {
    show();
    fireEvent.click(button("Generate preview"));
    await screen.findByText("Ana Díaz");
    choose("statementYear", "");
    fireEvent.click(button("Generate preview"));
    await screen.findByText("Enter a valid statement year.");
    expect(core.calls("get_annual_donor_statements")[1].input).toEqual({ year: 0, language: "English", donorId: null });
    expect(letters()).toHaveLength(2);

    choose("statementYear", "2200");
    expect(summaryLine()).toBe("2 donor statements · $193.45 total giving for 2200");
    expect(letters()[0].textContent).toContain("during 2026");
    fireEvent.click(button("Export summary CSV"));
    expect(exports).toEqual(["summary 2200"]);
    fireEvent.click(button("Generate preview"));
    await screen.findByText("No posted donations found for that year.");
    await act(async () => {});
    expect(letters()).toHaveLength(0);
  });
});
