import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyTransferForm, type TransferForm } from "../../../ground/constants";
import type { Account, ChurchProfile, Donation, Fund, InternalTransfer } from "../../../ground/types";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import { setup } from "../../remittances/tests/remittances.scenarios.mjs";
import { testPageContext } from "../../testing";
import { translateTransferError } from "../translate";
import recorded from "./transfers.answers.json";

const answers = recorded as unknown as Record<string, Exchange[]>;
let core: ReplayCore = replayCore();
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const { InternalTransfersRoute } = await import("../index");
const { transferInput } = await import("../handlers");

afterEach(() => {
  cleanup();
  expect(core.unrecorded).toEqual([]);
});

const exchanges = answers.saveAndCorrect;
const sessionToken = exchanges[0].args.sessionToken as string;
const created = exchanges[1].reply.ok as InternalTransfer[];

const fund = (id: number, name: string, status = "Active"): Fund => ({
  id, name, description: "", isDefault: false, fundScope: "local", status,
});
// The ids the core gave them, as the recorded transfers carry them.
const funds = [fund(1, "Building Fund"), fund(2, "Youth Fund", "active"), fund(3, "Old Fund", "Archived")];
const accounts: Account[] = [
  { id: 1, name: "Main Checking", accountType: "Checking", openingBalanceCents: 0, status: "Active", description: "" },
];
const donations: Donation[] = [
  {
    id: 1, date: "2026-03-05", donorId: 1, weeklyBatchId: null, donor: "Ruth Hale", fund: "Building Fund", fundId: 1,
    account: "Main Checking", accountId: 1, amountCents: 5000, reference: "",
  },
];

function start(language: "English" | "Spanish") {
  core = replayCore(exchanges);
  const app = testPageContext({
    language,
    role: "Admin",
    state: {
      churchProfile: { ...setup, defaultLanguage: language } as unknown as ChurchProfile,
      sessionToken, funds, accounts, donations,
    },
  });
  const view = render(<InternalTransfersRoute app={app} />);
  app.store.subscribe(() => view.rerender(<InternalTransfersRoute app={app} />));
  return app;
}

const field = (name: string) => document.querySelector(`[name="${name}"]`) as HTMLInputElement;
const type = (name: string, value: string) => act(() => void fireEvent.change(field(name), { target: { value } }));
const hint = (name: string) => document.querySelector(`[data-hint="${name}"]`)?.textContent ?? null;

describe("the Internal Transfers page against the recorded core", () => {
  it("in Spanish: formats an ISO date at once, shows the source room, translates the refusal, saves and corrects", async () => {
    const app = start("Spanish");
    await type("transferDate", "2026-03-09");
    expect(field("transferDate").value).toBe("09/03/2026");
    await type("transferDate", "09/03/2026");
    expect(field("transferDate").value).toBe("09/03/2026");
    await type("transferFromFund", "Building Fund");
    await type("transferToFund", "Youth Fund");
    await type("transferFromAccount", "Main Checking");
    await type("transferToAccount", "Main Checking");
    expect(hint("fund")).toBe("Disponible en fondo de origen: $50.00");
    expect(hint("account")).toBe("Disponible en cuenta de origen: $50.00");
    expect([...(field("transferToFund") as unknown as HTMLSelectElement).options].map((o) => o.value)).toEqual(["", "Building Fund", "Youth Fund"]);
    await type("transferAmount", "60");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Guardar movimiento interno" })));
    expect(screen.getByRole("alert").textContent).toBe(
      "Saldo insuficiente en el fondo de origen Building Fund. Disponible: $50.00. Solicitado: $60.00.",
    );

    await type("transferAmount", "$20.00");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Guardar movimiento interno" })));
    expect(core.calls("create_internal_transfer")[1]).toEqual(exchanges[1].args);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(app.store.get().newTransfer).toEqual(emptyTransferForm());
    const row = screen.getAllByRole("row")[1];
    expect([...row.querySelectorAll("td")].map((c) => c.textContent)).toEqual([
      "09/03/2026", "Building Fund", "Youth Fund", "Main Checking", "Main Checking", "$20.00", "—", "—", "Editar",
    ]);

    await act(() => fireEvent.click(screen.getByRole("button", { name: "Editar" })));
    expect(screen.getByRole("heading", { name: "Editar movimiento interno" })).toBeTruthy();
    // The transfer being corrected still counts: $50.00 less $20.00.
    expect(hint("fund")).toBe("Disponible en fondo de origen: $30.00");
    await type("transferAmount", "25");
    await type("transferNotes", "Camp");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Actualizar movimiento interno" })));
    expect(core.calls("update_internal_transfer")).toEqual([exchanges[2].args]);
    expect(app.store.get().editingTransferId).toBeNull();
    expect(app.store.get().internalTransfers[0].notes).toBe("Camp");
  });

  it("cancelling a correction empties the error line and the form", async () => {
    const app = start("English");
    app.store.patch({ internalTransfers: created });
    await act(() => fireEvent.click(screen.getByRole("button", { name: "Edit" })));
    app.store.patch({ transferError: "x" });
    await act(() => fireEvent.click(screen.getByRole("button", { name: "Cancel edit" })));
    expect(app.store.get().transferError).toBe("");
    expect(app.store.get().newTransfer).toEqual(emptyTransferForm());
    expect(screen.getAllByRole("heading", { name: "Transfers between funds and accounts" })).toHaveLength(2);
  });
});

describe("the transfer list", () => {
  it("offers the closed-month jump for a transfer in a closed month, and no action column to a Viewer", () => {
    core = replayCore();
    const app = testPageContext({ role: "Treasurer", language: "English", state: { internalTransfers: created } });
    app.frame.isDateInClosedMonth = (date) => date.startsWith("2026-03");
    const view = render(<InternalTransfersRoute app={app} />);
    fireEvent.click(screen.getByRole("button", { name: "Go to monthly close" }));
    expect(app.navigated).toEqual(["Monthly Close:2026-03-09"]);
    expect(screen.getByText("Month closed. Reopen the month to correct.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Edit" })).toBeNull();
    view.unmount();

    const viewer = testPageContext({ role: "Viewer", language: "Spanish", state: { internalTransfers: [] } });
    render(<InternalTransfersRoute app={viewer} />);
    expect(screen.getByRole("heading", { name: "Acceso de consulta" })).toBeTruthy();
    expect(screen.getAllByRole("columnheader")).toHaveLength(8);
    const empty = screen.getByRole("cell");
    expect(empty.textContent).toBe("Todavía no hay movimientos internos guardados.");
    expect(empty.getAttribute("colspan")).toBe("8");
    expect(document.querySelector("form")).toBeNull();
  });
});

describe("the transfer form's checks", () => {
  const form = (changes: Partial<TransferForm>): TransferForm => ({
    ...emptyTransferForm(),
    date: "2026-03-09", fromFund: "A", toFund: "B", fromAccount: "X", toAccount: "X", amount: "5",
    ...changes,
  });
  const check = (changes: Partial<TransferForm>, language: "English" | "Spanish" = "English") =>
    transferInput({
      ...testPageContext().state,
      churchProfile: { ...setup, defaultLanguage: language } as unknown as ChurchProfile,
      newTransfer: form(changes),
    });
  it.each([
    [{ date: "", amount: "" }, "English", "Enter a valid date using MM/DD/YYYY."],
    [{ amount: "0.004", toFund: "" }, "English", "Enter a valid amount greater than zero."],
    [{ amount: "-5" }, "Spanish", "Escribe una cantidad válida mayor que cero."],
    [{ toAccount: "" }, "Spanish", "Selecciona el fondo y la cuenta de origen y destino."],
    [{ toFund: "A" }, "English", "Source and destination cannot be the same."],
    [{ toFund: "A" }, "Spanish", "El origen y el destino no pueden ser iguales."],
  ] as const)("%j in %s: %s", (changes, language, message) => {
    expect(check(changes, language)).toEqual({ error: message });
  });

  it("lets one fund move between two accounts, and two funds share one account; an id only for a correction", () => {
    const between = check({ toFund: "A", toAccount: "Y" });
    expect(between).toEqual({
      input: { date: "2026-03-09", fromFund: "A", toFund: "A", fromAccount: "X", toAccount: "Y", amountCents: 500, reference: "", notes: "" },
    });
    expect(Object.keys((check({}) as { input: object }).input)).not.toContain("id");
    const correcting = transferInput({ ...testPageContext().state, newTransfer: form({}), editingTransferId: 4 });
    expect(Object.keys((correcting as { input: object }).input).at(-1)).toBe("id");
  });
});

describe("translateTransferError", () => {
  it.each([
    [
      "Insufficient source fund balance for Building Fund. Available: $10.00. Requested: $12.50.",
      "Saldo insuficiente en el fondo de origen Building Fund. Disponible: $10.00. Solicitado: $12.50.",
    ],
    [
      "Insufficient source account balance for Main. Checking. Available: -$3.05. Requested: $1250.00.",
      "Saldo insuficiente en la cuenta de origen Main. Checking. Disponible: -$3.05. Solicitado: $1250.00.",
    ],
    ["Source fund was not found or is inactive.", "El fondo de origen no fue encontrado o está inactivo."],
    ["Destination fund was not found or is inactive.", "El fondo de destino no fue encontrado o está inactivo."],
    ["Source account was not found or is inactive.", "La cuenta de origen no fue encontrada o está inactiva."],
    ["Destination account was not found or is inactive.", "La cuenta de destino no fue encontrada o está inactiva."],
    ["Internal transfer was not found or is not editable.", "Internal transfer was not found or is not editable."],
    [
      "This month is closed. Reopen the month before changing transactions.",
      "This month is closed. Reopen the month before changing transactions.",
    ],
    ["Insufficient fund balance for A. Available: $1.00. Requested: $2.00.", "Insufficient fund balance for A. Available: $1.00. Requested: $2.00."],
  ])("in Spanish %j reads %j", (english, spanish) => {
    expect(translateTransferError(english, "Spanish")).toBe(spanish);
    expect(translateTransferError(english, "English")).toBe(english);
  });
});
