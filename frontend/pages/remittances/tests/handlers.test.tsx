import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyRemittanceForm } from "../../../ground/constants";
import type { ChurchProfile, ConferenceRemittanceBatch } from "../../../ground/types";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import { testPageContext } from "../../testing";
import recorded from "./remittances.answers.json";
import { batchInput, setup } from "./remittances.scenarios.mjs";

const answers = recorded as unknown as Record<string, Exchange[]>;
let core: ReplayCore = replayCore();
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const {
  handleRemittanceLineAdd,
  handleRemittanceLineChange,
  handleRemittanceLineRemove,
  handleRemittanceSubmit,
  handleRemittanceVoidOpen,
  handleRemittanceVoidReasonChange,
  handleRemittanceVoidSubmit,
  loadConferenceReport,
} = await import("../handlers");
const { RemittanceVoidDialogFor } = await import("../RemittanceVoidDialog");

afterEach(() => {
  cleanup();
  expect(core.unrecorded).toEqual([]);
});

const exchanges = answers.createAndVoid;
const sessionToken = exchanges[0].args.sessionToken as string;
const created = exchanges[1].reply.ok as [unknown[], ConferenceRemittanceBatch[]];
const batch = created[1][0];

function context(language: "English" | "Spanish" = "English") {
  core = replayCore(exchanges);
  const profile = { ...setup, defaultLanguage: language } as unknown as ChurchProfile;
  return testPageContext({
    language,
    role: "Admin",
    state: {
      churchProfile: profile,
      sessionToken,
      selectedMonth: { year: 2026, month: 3 },
      newConferenceRemittance: {
        date: language === "Spanish" ? "10/03/2026" : "03/10/2026",
        account: batchInput.account,
        recipient: batchInput.recipient,
        reference: batchInput.reference,
        notes: "",
        lines: [
          { fund: "", amount: "", notes: "" },
          { fund: "Missions", amount: "200", notes: "" },
        ],
      },
    },
  });
}

describe("the remittance form's lines", () => {
  it("change, add and remove lines; removing the only line leaves one empty line", () => {
    const { store } = context();
    handleRemittanceLineChange(store, 1, { amount: "$25.00", notes: "March" });
    expect(store.get().newConferenceRemittance.lines[1]).toEqual({ fund: "Missions", amount: "$25.00", notes: "March" });
    handleRemittanceLineAdd(store);
    expect(store.get().newConferenceRemittance.lines).toHaveLength(3);
    handleRemittanceLineRemove(store, 0);
    handleRemittanceLineRemove(store, 1);
    expect(store.get().newConferenceRemittance.lines).toEqual([{ fund: "Missions", amount: "$25.00", notes: "March" }]);
    handleRemittanceLineRemove(store, 0);
    expect(store.get().newConferenceRemittance.lines).toEqual([{ fund: "", amount: "", notes: "" }]);
    expect(store.get().newConferenceRemittance.recipient).toBe("Conference");
  });
});

describe("handleRemittanceSubmit against the recorded core", () => {
  it("shows an overdrawing refusal in Spanish with the core's figures, keeps the form, then saves and reloads", async () => {
    const app = context("Spanish");
    await handleRemittanceSubmit(app.store);
    expect(app.store.get().conferenceRemittanceError).toBe(
      "Saldo insuficiente en el fondo Missions. Disponible: $100.00. Solicitado: $200.00.",
    );
    expect(app.store.get().newConferenceRemittance.lines[1].amount).toBe("200");

    // The empty first line is dropped: one line of 2,500 cents is sent.
    handleRemittanceLineChange(app.store, 1, { amount: "$25" });
    await handleRemittanceSubmit(app.store);
    expect(core.calls("create_conference_remittance_batch")[1]).toEqual({ input: batchInput, sessionToken });
    const state = app.store.get();
    expect(state.conferenceRemittanceError).toBe("");
    expect(state.conferenceRemittanceBatches).toEqual(created[1]);
    expect(state.conferenceRemittances).toEqual(created[0]);
    expect(state.newConferenceRemittance).toEqual(emptyRemittanceForm());
    expect(state.conferenceReport).toEqual(exchanges[2].reply.ok);
    expect(state.conferenceReport?.totalCents).toBe(10000);
  });

  it("sends nothing for a form at fault", async () => {
    const app = context();
    handleRemittanceLineChange(app.store, 1, { fund: "" });
    await handleRemittanceSubmit(app.store);
    expect(app.store.get().conferenceRemittanceError).toBe("Each line must have a selected fund.");
    expect(core.sent).toEqual([]);
  });

  it("keeps the old report and shows the reload's refusal as received", async () => {
    const app = context();
    const old = exchanges[2].reply.ok as never;
    app.store.patch({ conferenceReport: old });
    core.fail("get_conference_report", "Session expired. Please sign in again.");
    await loadConferenceReport(app.store);
    expect(app.store.get().conferenceReport).toBe(old);
    expect(app.store.get().conferenceReportError).toBe("Session expired. Please sign in again.");
  });
});

describe("the remittance void dialog", () => {
  it("draws the batch, refuses a blank reason without a call, voids with the trimmed reason and shuts", async () => {
    const app = context();
    app.store.patch({ conferenceRemittanceError: "old" });
    handleRemittanceVoidOpen(app.store, batch);
    expect(app.store.get().conferenceRemittanceError).toBe("");
    const view = render(<RemittanceVoidDialogFor app={app} />);
    const dialog = screen.getByRole("dialog", { name: "Void conference remittance" });
    expect(dialog.textContent).toContain("Conference");
    expect(dialog.textContent).toContain("Date: 03/10/2026");
    expect(dialog.textContent).toContain("Account: Main Checking");
    expect(dialog.textContent).toContain("Total: $25.00");
    expect(dialog.textContent).toContain("Included fundsMissions: $25.00");
    expect(document.activeElement).toBe(document.querySelector("[name=remittanceVoidReason]"));

    handleRemittanceVoidReasonChange(app.store, "   ");
    await act(() => handleRemittanceVoidSubmit(app.store));
    view.rerender(<RemittanceVoidDialogFor app={app} />);
    expect(screen.getByRole("alert").textContent).toBe("Void reason is required.");
    expect(core.sent).toEqual([]);

    handleRemittanceVoidReasonChange(app.store, "  Wrong amount ");
    await act(() => handleRemittanceVoidSubmit(app.store));
    expect(core.calls("void_conference_remittance_batch")).toEqual([
      { input: { id: batch.id, reason: "Wrong amount" }, sessionToken },
    ]);
    const state = app.store.get();
    expect(state.remittanceVoidDialog).toBeNull();
    expect(state.conferenceRemittanceBatches).toEqual((exchanges[3].reply.ok as unknown[])[1]);
    expect(core.calls("get_conference_report")).toHaveLength(1);
  });

  it("speaks Spanish, and Cancel only shuts it", () => {
    const app = context("Spanish");
    handleRemittanceVoidOpen(app.store, batch);
    const view = render(<RemittanceVoidDialogFor app={app} />);
    screen.getByRole("dialog", { name: "Anular remesa a la Conferencia" });
    expect(screen.getByText("La remesa no se borrará. Quedará anulada y registrada en auditoría.")).toBeTruthy();
    expect(document.body.textContent).toContain("Fecha: 10/03/2026");
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    view.rerender(<RemittanceVoidDialogFor app={app} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.sent).toEqual([]);
  });
});
