import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyDonationForm } from "../../../ground/constants";
import type { ChurchProfile, Donation, Donor, WeeklyBatch } from "../../../ground/types";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import { testPageContext } from "../../testing";
import recorded from "./donations.answers.json";
import { setup } from "./donations.scenarios.mjs";

const exchanges = (recorded as unknown as Record<string, Exchange[]>).enterCorrectVoid;
let core: ReplayCore = replayCore();
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const {
  handleDonationEditStart,
  handleDonationSubmit,
  handleDonationVoidOpen,
  handleDonationVoidSubmit,
} = await import("../handlers");

afterEach(() => expect(core.unrecorded).toEqual([]));

type Lists = [Donor[], Donation[], WeeklyBatch[]];
const [create, update, voiding] = exchanges;
const sessionToken = create.args.sessionToken as string;
const afterCreate = create.reply.ok as Lists;
const [donors, , batches] = afterCreate;
const created = afterCreate[1].find((d) => d.amountCents === 1250)!;
const first = afterCreate[1].find((d) => d.amountCents === 10000)!;

function context(language: "English" | "Spanish" = "English", donations: Donation[] = [first]) {
  core = replayCore(exchanges);
  return testPageContext({
    language,
    role: "Treasurer",
    state: {
      churchProfile: { ...setup, defaultLanguage: language } as unknown as ChurchProfile,
      sessionToken,
      donors,
      donations,
      weeklyBatches: batches,
    },
  });
}

describe("the donation handlers against the core's answers", () => {
  it("send the donation as typed, take the three lists, and start the next one with the same donor", async () => {
    const { store } = context();
    const donorId = String(donors[0].id);
    store.patch({
      newDonation: {
        date: "03/10/2026",
        donorId,
        weeklyBatchId: String(batches[0].id),
        amount: "$12.50",
        fund: "Tithes",
        account: "Checking",
        reference: " envelope ",
      },
    });
    await handleDonationSubmit(store);
    expect(core.calls("create_donation")).toEqual([create.args]);
    const state = store.get();
    expect(state.donations).toEqual(afterCreate[1]);
    expect(state.weeklyBatches[0].totalCents).toBe(1250);
    expect(state.newDonation).toEqual({ ...emptyDonationForm(), donorId });
    expect(state.donationError).toBe("");
  });

  it("correct a donation: the form takes it in the church's format, the save sends its id", async () => {
    const { store } = context();
    store.patch({ activeSection: "Dashboard" });
    handleDonationEditStart(store, first);
    expect(store.get().activeSection).toBe("Donations");
    expect(store.get().newDonation).toEqual({
      date: "03/01/2026",
      donorId: String(first.donorId),
      weeklyBatchId: "",
      amount: "100.00",
      fund: "Tithes",
      account: "Checking",
      reference: "",
    });
    store.patch((s) => ({ newDonation: { ...s.newDonation, amount: "150.00" } }));
    await handleDonationSubmit(store);
    expect(core.calls("update_donation")).toEqual([update.args]);
    expect(store.get().editingDonationId).toBeNull();
    expect(store.get().donations.find((d) => d.id === first.id)?.amountCents).toBe(15000);
  });

  it("void the donation being corrected: a reason is required, then the correction ends and the form clears", async () => {
    const { store } = context("Spanish", afterCreate[1]);
    handleDonationEditStart(store, created);
    handleDonationVoidOpen(store, created);
    store.patch({ donationVoidReason: "   " });
    await handleDonationVoidSubmit(store);
    expect(store.get().voidError).toBe("Escribe una razón para anular esta donación.");
    expect(core.sent).toEqual([]);

    store.patch({ donationVoidReason: "  Entered twice " });
    await handleDonationVoidSubmit(store);
    expect(core.calls("void_donation")).toEqual([voiding.args]);
    const state = store.get();
    expect(state.donations.map((d) => d.id)).not.toContain(created.id);
    expect(state.editingDonationId).toBeNull();
    expect(state.newDonation).toEqual(emptyDonationForm());
    expect(state.donationVoidTarget).toBeNull();
    expect(state.donationVoidReason).toBe("");
    expect(state.voidError).toBe("");
  });

  it("show a refusal as received and keep the form and the correction", async () => {
    const { store } = context("Spanish");
    handleDonationEditStart(store, first);
    const typed = store.get().newDonation;
    const refusal = "This weekly batch is closed. Reopen it before making donation changes.";
    core.fail("update_donation", refusal);
    await handleDonationSubmit(store);
    expect(store.get().donationError).toBe(refusal);
    expect(store.get().newDonation).toEqual(typed);
    expect(store.get().editingDonationId).toBe(first.id);
  });
});
