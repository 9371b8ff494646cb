// A page added the way the registry's note says, built only here: a
// "Pledges" section with its descriptor, its own state slice and a sign-in
// list, registered by one registry line. The real frame (sign-in, sidebar,
// topbar, page switch, sign-out) must take it in with no file of the frame
// or of state/ changed for it.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import recorded from "../../frame/tests/entry.answers.json";
import { auditEntityLabel, auditSummaryCsvText } from "../../csv/auditLog";
import { labelTable } from "../../ground/labelTable";
import { emptiedMessages, initialAppState, signOutPatch, type AppState } from "../../state";
import { defineSlice } from "../../state/slice";
import { replayCore, type Exchange, type ReplayCore } from "../../testing/replay";
import { auditDisplayText } from "../auditLog/displayText";
import type { PageProps, SectionDescriptor } from "../types";

const answers = recorded as unknown as Record<string, Exchange[]>;

let core: ReplayCore = replayCore();
vi.mock("../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

// --- The example page's folder: its state, its descriptor and its page. ---

interface Pledge {
  donor: string;
  amount: string;
}

interface PledgesState {
  pledges: Pledge[];
  pledgeNote: string;
  pledgeError: string;
}

const pledgesSlice = defineSlice<PledgesState>(
  { pledges: [], pledgeNote: "", pledgeError: "" },
  ["pledges", "pledgeNote", "pledgeError"],
  ["pledgeError"],
);

const pledgesSection: SectionDescriptor = {
  name: "Pledges",
  labels: { English: "Pledges", Spanish: "Promesas" },
  audience: "editors",
  snapshotKeys: ["pledges"],
  slice: pledgesSlice,
  auditWording: {
    codes: { pledge: ["Pledge", "Promesa"] },
    summaries: [["Pledge created", "Promesa creada"]],
  },
};

const pledgesLabels = labelTable({ note: "Pledge note", none: "No pledges yet." }, { note: "Nota", none: "Sin promesas." });

// The page's own field, written as its handlers would.
function notePledge(app: PageProps["app"], pledgeNote: string) {
  const changes: Partial<AppState & PledgesState> = { pledgeNote };
  app.store.patch(changes);
}

function PledgesRoute({ app }: PageProps) {
  const state = app.state as AppState & PledgesState;
  const labels = pledgesLabels[app.language];
  return (
    <section className="panel page-panel">
      <ul aria-label="pledges">
        {state.pledges.map((pledge) => (
          <li key={pledge.donor}>{`${pledge.donor} ${pledge.amount}`}</li>
        ))}
      </ul>
      {state.pledges.length === 0 && <p>{labels.none}</p>}
      <label>
        {labels.note}
        <input
          name="pledgeNote"
          value={state.pledgeNote}
          onChange={(event) => notePledge(app, event.target.value)}
        />
      </label>
    </section>
  );
}

// --- Its registry line. ---

const { registerSection, navigationSections, sectionsForRole } = await import("../registry");
registerSection(pledgesSection, async () => PledgesRoute);

const { AppRoot } = await import("../../frame/AppRoot");

// The recorded sign-ins of the English church, each answer with the pledges the core would list.
const withPledges = (exchanges: Exchange[], pledgesOf: (username: string) => Pledge[] | undefined): Exchange[] =>
  exchanges.map((exchange) => {
    if (exchange.cmd !== "login" || !("ok" in exchange.reply)) return exchange;
    const username = (exchange.args.input as { username: string }).username;
    const pledges = pledgesOf(username);
    const snapshot = exchange.reply.ok as Record<string, unknown>;
    return { ...exchange, reply: { ok: pledges === undefined ? snapshot : { ...snapshot, pledges } } };
  });

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (element: HTMLElement, value: string) => fireEvent.change(element, { target: { value } });

async function signIn(username: string, password: string, button: string) {
  await screen.findByRole("heading", { name: button });
  type(byId("login-username"), username);
  type(byId("login-password"), password);
  fireEvent.click(screen.getByRole("button", { name: button }));
  return screen.findByRole("complementary", { name: "Main navigation" });
}

const sidebarNames = (sidebar: HTMLElement) => within(sidebar).getAllByRole("button").map((button) => button.textContent);
const title = () => document.querySelector(".topbar h1")!.textContent;

afterEach(() => {
  cleanup();
  expect(core.unrecorded).toEqual([]);
});

describe("a page registered by its registry line alone", () => {
  it("comes after the registered sections, in the sidebar's fixed order", () => {
    expect(navigationSections).toEqual([
      "Dashboard",
      "Donations",
      "Weekly Batches",
      "Monthly Close",
      "Annual Close",
      "Transactions",
      "Internal Transfers",
      "Expenses",
      "Donors",
      "Funds",
      "Accounts",
      "Reports",
      "Audit Log",
      "Annual Statements",
      "Backup",
      "Help",
      "Settings",
      "Pledges",
    ]);
    expect(sectionsForRole("Viewer")).not.toContain("Pledges");
    expect(sectionsForRole("Treasurer")).toContain("Pledges");
  });

  it("gets its slice in the state: its initial values, its sign-out and its message line", () => {
    const state = initialAppState() as AppState & PledgesState;
    expect([state.pledges, state.pledgeNote, state.pledgeError]).toEqual([[], "", ""]);
    const patch = signOutPatch() as Partial<PledgesState>;
    expect([patch.pledges, patch.pledgeNote, patch.pledgeError]).toEqual([[], "", ""]);
    expect(emptiedMessages()).toHaveProperty("pledgeError", "");
    expect(emptiedMessages()).not.toHaveProperty("pledgeNote");
  });

  it("is listed, drawn with its sign-in list and cleared at sign-out, for the roles that see it", async () => {
    const pledgesOf = (username: string) => (username === "sam" ? [{ donor: "Ada Lane", amount: "120.00" }] : undefined);
    core = replayCore(withPledges(answers.englishChurch, pledgesOf));
    render(<AppRoot />);

    // The Admin: the section is last in the sidebar, and its page shows the sign-in's list.
    let sidebar = await signIn("sam", "password1", "Sign in");
    expect(sidebarNames(sidebar)).toHaveLength(18);
    expect(sidebarNames(sidebar).at(-1)).toBe("Pledges");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Pledges" }));
    await waitFor(() => expect(title()).toBe("Pledges"));
    expect(screen.getByRole("list", { name: "pledges" }).textContent).toBe("Ada Lane 120.00");
    type(screen.getByLabelText("Pledge note"), "call back in March");
    expect(screen.getByLabelText<HTMLInputElement>("Pledge note").value).toBe("call back in March");
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));

    // The Treasurer: a sign-in without the list finds it empty, and the note is gone.
    sidebar = await signIn("teo", "password1", "Sign in");
    expect(sidebarNames(sidebar)).toContain("Pledges");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Pledges" }));
    await waitFor(() => expect(title()).toBe("Pledges"));
    expect(screen.getByText("No pledges yet.")).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>("Pledge note").value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));

    // The Viewer: not in the sidebar.
    sidebar = await signIn("val", "password1", "Sign in");
    expect(sidebarNames(sidebar)).toHaveLength(7);
    expect(sidebarNames(sidebar)).not.toContain("Pledges");
  }, 30000);

  it("is named in Spanish in the sidebar and the topbar", async () => {
    core = replayCore(answers.spanishChurch);
    render(<AppRoot />);
    const sidebar = await signIn("ana", "secreto123", "Sign in");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Promesas" }));
    await waitFor(() => expect(title()).toBe("Promesas"));
    expect(screen.getByText("Sin promesas.")).toBeTruthy();
  }, 30000);

  it("has its audit rows read in Spanish on the Audit Log page and in its export, the fixed wording first", () => {
    const summary = "Pledge created: Ann Lee";
    expect([auditDisplayText("pledge", "Spanish"), auditDisplayText(summary, "Spanish")]).toEqual([
      "Promesa",
      "Promesa creada: Ann Lee",
    ]);
    expect([auditEntityLabel("pledge", "Spanish"), auditSummaryCsvText(summary, "Spanish")]).toEqual([
      "Promesa",
      "Promesa creada: Ann Lee",
    ]);
    expect([auditDisplayText("pledge", "English"), auditEntityLabel("pledge", "English")]).toEqual(["pledge", "Pledge"]);
    expect([auditDisplayText("donation", "Spanish"), auditEntityLabel("donation", "Spanish")]).toEqual([
      "donación",
      "Donación",
    ]);
  });

  it("refuses a second section of the same name, and a field another slice holds", () => {
    expect(() => registerSection(pledgesSection, async () => PledgesRoute)).toThrow("Section registered twice: Pledges");
    const clash: SectionDescriptor = {
      ...pledgesSection,
      name: "Pledge Drives",
      slice: defineSlice({ donations: [], pledgeNote: "" }, []),
    };
    expect(() => registerSection(clash, async () => PledgesRoute)).toThrow(
      "State fields already held by another slice: donations, pledgeNote",
    );
    expect(navigationSections).not.toContain("Pledge Drives");
  });
});
