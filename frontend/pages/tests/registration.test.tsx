// A page added the way the registry's note says, built only here: a "Vows"
// section (not the note's example, so a page added to the program that way
// meets no clash here) with its descriptor, its own state slice and a sign-in
// list, registered by one registry line. The real frame (sign-in, sidebar,
// topbar, page switch, sign-out) must take it in with no file of the frame
// or of state/ changed for it. Its types stay in this file: they are cast to
// where they are read, never merged into the application's state, so they
// cannot meet the types of a page the program has.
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

interface Vow {
  donor: string;
  amount: string;
}

interface VowsState {
  vows: Vow[];
  vowNote: string;
  vowError: string;
}

const vowsSlice = defineSlice<VowsState>(
  { vows: [], vowNote: "", vowError: "" },
  ["vows", "vowNote", "vowError"],
  ["vowError"],
);

const vowsSection: SectionDescriptor = {
  name: "Vows",
  labels: { English: "Vows", Spanish: "Votos" },
  audience: "editors",
  snapshotKeys: ["vows"],
  slice: vowsSlice,
  auditWording: {
    codes: { vow: ["Vow", "Voto"] },
    summaries: [["Vow made", "Voto hecho"]],
  },
};

const vowsLabels = labelTable({ note: "Vow note", none: "No vows yet." }, { note: "Nota", none: "Sin votos." });

// Its fields as this file alone knows them.
const vowsStateOf = (state: Partial<AppState>) => state as unknown as Partial<VowsState>;

// The page's own field, written as its handlers would.
function noteVow(app: PageProps["app"], vowNote: string) {
  app.store.patch({ vowNote } as Partial<AppState>);
}

function VowsRoute({ app }: PageProps) {
  const state = vowsStateOf(app.state) as VowsState;
  const labels = vowsLabels[app.language];
  return (
    <section className="panel page-panel">
      <ul aria-label="vows">
        {state.vows.map((vow) => (
          <li key={vow.donor}>{`${vow.donor} ${vow.amount}`}</li>
        ))}
      </ul>
      {state.vows.length === 0 && <p>{labels.none}</p>}
      <label>
        {labels.note}
        <input
          name="vowNote"
          value={state.vowNote}
          onChange={(event) => noteVow(app, event.target.value)}
        />
      </label>
    </section>
  );
}

// --- Its registry line. ---

const { registerSection, navigationSections, sectionsForRole } = await import("../registry");
// The sections before it: the program's own and any page added to it since.
const { addedSectionsFor, fixedSections } = await import("../../testing/addedSections");
const registeredBefore = [...navigationSections];
const viewerSidebarBefore = 7 + addedSectionsFor("Viewer").length;
registerSection(vowsSection, async () => VowsRoute);

const { AppRoot } = await import("../../frame/AppRoot");

// The recorded sign-ins of the English church, each answer with the vows the core would list.
const withVows = (exchanges: Exchange[], vowsOf: (username: string) => Vow[] | undefined): Exchange[] =>
  exchanges.map((exchange) => {
    if (exchange.cmd !== "login" || !("ok" in exchange.reply)) return exchange;
    const username = (exchange.args.input as { username: string }).username;
    const vows = vowsOf(username);
    const snapshot = exchange.reply.ok as Record<string, unknown>;
    return { ...exchange, reply: { ok: vows === undefined ? snapshot : { ...snapshot, vows } } };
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
    expect(registeredBefore.filter((name) => fixedSections.includes(name))).toEqual(fixedSections);
    expect(navigationSections).toEqual([...registeredBefore, "Vows"]);
    expect(sectionsForRole("Viewer")).not.toContain("Vows");
    expect(sectionsForRole("Treasurer")).toContain("Vows");
  });

  it("gets its slice in the state: its initial values, its sign-out and its message line", () => {
    const state = vowsStateOf(initialAppState());
    expect([state.vows, state.vowNote, state.vowError]).toEqual([[], "", ""]);
    const patch = vowsStateOf(signOutPatch());
    expect([patch.vows, patch.vowNote, patch.vowError]).toEqual([[], "", ""]);
    expect(emptiedMessages()).toHaveProperty("vowError", "");
    expect(emptiedMessages()).not.toHaveProperty("vowNote");
  });

  it("is listed, drawn with its sign-in list and cleared at sign-out, for the roles that see it", async () => {
    const vowsOf = (username: string) => (username === "sam" ? [{ donor: "Ada Lane", amount: "120.00" }] : undefined);
    core = replayCore(withVows(answers.englishChurch, vowsOf));
    render(<AppRoot />);

    // The Admin: the section is last in the sidebar, and its page shows the sign-in's list.
    let sidebar = await signIn("sam", "password1", "Sign in");
    expect(sidebarNames(sidebar)).toHaveLength(registeredBefore.length + 1);
    expect(sidebarNames(sidebar).at(-1)).toBe("Vows");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Vows" }));
    await waitFor(() => expect(title()).toBe("Vows"));
    expect(screen.getByRole("list", { name: "vows" }).textContent).toBe("Ada Lane 120.00");
    type(screen.getByLabelText("Vow note"), "call back in March");
    expect(screen.getByLabelText<HTMLInputElement>("Vow note").value).toBe("call back in March");
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));

    // The Treasurer: a sign-in without the list finds it empty, and the note is gone.
    sidebar = await signIn("teo", "password1", "Sign in");
    expect(sidebarNames(sidebar)).toContain("Vows");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Vows" }));
    await waitFor(() => expect(title()).toBe("Vows"));
    expect(screen.getByText("No vows yet.")).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>("Vow note").value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));

    // The Viewer: not in the sidebar.
    sidebar = await signIn("val", "password1", "Sign in");
    expect(sidebarNames(sidebar)).toHaveLength(viewerSidebarBefore);
    expect(sidebarNames(sidebar)).not.toContain("Vows");
  }, 30000);

  it("is named in Spanish in the sidebar and the topbar", async () => {
    core = replayCore(answers.spanishChurch);
    render(<AppRoot />);
    const sidebar = await signIn("ana", "secreto123", "Sign in");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Votos" }));
    await waitFor(() => expect(title()).toBe("Votos"));
    expect(screen.getByText("Sin votos.")).toBeTruthy();
  }, 30000);

  it("has its audit rows read in Spanish on the Audit Log page and in its export, the fixed wording first", () => {
    const summary = "Vow made: Ann Lee";
    expect([auditDisplayText("vow", "Spanish"), auditDisplayText(summary, "Spanish")]).toEqual([
      "Voto",
      "Voto hecho: Ann Lee",
    ]);
    expect([auditEntityLabel("vow", "Spanish"), auditSummaryCsvText(summary, "Spanish")]).toEqual([
      "Voto",
      "Voto hecho: Ann Lee",
    ]);
    expect([auditDisplayText("vow", "English"), auditEntityLabel("vow", "English")]).toEqual(["vow", "Vow"]);
    expect([auditDisplayText("donation", "Spanish"), auditEntityLabel("donation", "Spanish")]).toEqual([
      "donación",
      "Donación",
    ]);
  });

  it("refuses a second section of the same name, and a field another slice holds", () => {
    expect(() => registerSection(vowsSection, async () => VowsRoute)).toThrow("Section registered twice: Vows");
    const clash: SectionDescriptor = {
      ...vowsSection,
      name: "Vow Drives",
      slice: defineSlice({ donations: [], vowNote: "" }, []),
    };
    expect(() => registerSection(clash, async () => VowsRoute)).toThrow(
      "State fields already held by another slice: donations, vowNote",
    );
    expect(navigationSections).not.toContain("Vow Drives");
  });
});
