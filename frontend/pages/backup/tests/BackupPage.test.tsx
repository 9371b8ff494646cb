import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import type { OpenDialogOptions } from "../../../shell";
import { testPageContext } from "../../testing";
import type { PageContext } from "../../types";
import recorded from "./backup.answers.json";
import { missingFile, missingFolder, twelveBlanks } from "./backup.scenarios.mjs";

const answers = recorded as unknown as Record<string, Exchange[]>;

let core: ReplayCore;
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

// The native dialog: each call takes the next scripted answer (null: cancelled).
let dialogAnswers: (string | null)[] = [];
const dialogCalls: OpenDialogOptions[] = [];
vi.mock("../../../shell", () => ({
  openDialog: async (options: OpenDialogOptions) => {
    dialogCalls.push(options);
    return dialogAnswers.shift() ?? null;
  },
}));

const { BackupRoute } = await import("../index");
const { loadStorageLocations } = await import("../../../frame/operations");

const token = answers.refusals[0].args.sessionToken as string;
const locations = answers.refusals[0].reply.ok as Record<string, string>;
const refusal = (cmd: string) => answers.refusals.find((e) => e.cmd === cmd)!.reply.error!;

function Live({ app }: { app: PageContext }) {
  const state = useSyncExternalStore(app.store.subscribe, app.store.get);
  return <BackupRoute app={{ ...app, state }} />;
}

function show(language: "English" | "Spanish" = "English", state = {}) {
  core = replayCore(answers.refusals);
  const app = testPageContext({
    role: "Admin",
    language,
    state: {
      sessionToken: token,
      churchProfile: { defaultLanguage: language } as never,
      appScreen: "dashboard",
      activeSection: "Backup",
      ...state,
    },
  });
  // The page's refresh goes to the frame's real operation on this store.
  app.frame.loadStorageLocations = (given?: string) => loadStorageLocations(app.store, given);
  render(<Live app={app} />);
  return app;
}

const button = (name: string) => screen.getByRole("button", { name });
const password = () => document.querySelector("[name=backupPassword]") as HTMLInputElement;
const typePassword = (text: string) => fireEvent.change(password(), { target: { value: text } });
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

let confirmTexts: string[];
let confirmAnswer: boolean;

beforeEach(() => {
  dialogAnswers = [];
  dialogCalls.length = 0;
  confirmTexts = [];
  confirmAnswer = true;
  vi.stubGlobal("confirm", (text: string) => {
    confirmTexts.push(text);
    return confirmAnswer;
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  expect(core.unrecorded).toEqual([]);
});

describe("the Backup page", () => {
  it("shows the placeholder until the locations come, then the four paths; a failed refresh keeps them", async () => {
    const app = show();
    expect(screen.getByText("The location appears after signing in.")).toBeTruthy();
    fireEvent.click(button("Refresh location"));
    await screen.findByText(locations.databasePath);
    const rows = [...document.querySelectorAll(".path-list div")].map((row) => row.textContent);
    expect(rows).toEqual([
      `Data folder${locations.appDataDir}`,
      `Database file${locations.databasePath}`,
      `Logo folder${locations.logosDir}`,
      `Audit journal${locations.auditJournalDir}`,
    ]);

    act(() => app.store.patch({ sessionToken: "signed-out-token" }));
    fireEvent.click(button("Refresh location"));
    await screen.findByText("Session expired. Please sign in again.");
    expect(screen.getByText(locations.databasePath)).toBeTruthy();
  });

  it("refuses a password of 11 characters for both encrypted actions, before any prompt or dialog", async () => {
    show();
    typePassword("x".repeat(11));
    for (const action of ["Create encrypted backup", "Restore Encrypted Backup"]) {
      fireEvent.click(button(action));
      await screen.findByText("Encrypted backup password must be at least 12 characters.");
    }
    expect(confirmTexts).toEqual([]);
    expect(dialogCalls).toEqual([]);
    expect(core.sent).toEqual([]);
    expect(password().value).toBe("x".repeat(11));
  });

  it("sends a password of 12 blanks unchanged and shows the core's refusal, keeping the password", async () => {
    show();
    typePassword(twelveBlanks);
    dialogAnswers = [missingFolder];
    fireEvent.click(button("Create encrypted backup"));
    await screen.findByText(refusal("create_encrypted_backup"));
    expect(dialogCalls).toEqual([{ directory: true, multiple: false }]);
    expect(core.calls("create_encrypted_backup")).toEqual([
      { destinationDir: missingFolder, input: { password: twelveBlanks }, sessionToken: token },
    ]);
    expect(password().value).toBe(twelveBlanks);
  });

  it("shows a refused folder backup, and a cancelled dialog afterwards clears both lines silently", async () => {
    show();
    dialogAnswers = [missingFolder];
    fireEvent.click(button("Create folder backup"));
    await screen.findByText(refusal("create_local_backup"));
    dialogAnswers = [null];
    fireEvent.click(button("Create folder backup"));
    await settle();
    expect(document.querySelector(".error-message")).toBeNull();
    expect(document.querySelector(".success-message")).toBeNull();
    expect(core.calls("create_local_backup")).toHaveLength(1);
  });

  it("asks before a folder restore; Cancel or a cancelled dialog sends nothing and signs nobody out", async () => {
    const app = show("English", { backupError: "an earlier error", backupMessage: "an earlier message" });
    confirmAnswer = false;
    fireEvent.click(button("Restore From Backup"));
    await settle();
    expect(confirmTexts).toEqual([
      "Restore will replace the current local database, logos, and hidden journal with the selected backup. A safety copy of the current database will be created first. Continue only if you are sure.",
    ]);
    expect(dialogCalls).toEqual([]);

    confirmAnswer = true;
    dialogAnswers = [null];
    fireEvent.click(button("Restore From Backup"));
    await settle();
    expect(dialogCalls).toEqual([{ directory: true, multiple: false }]);
    expect(core.sent).toEqual([]);
    expect(app.store.get().backupError).toBe("");
    expect(app.store.get().backupMessage).toBe("");
    expect(app.store.get().sessionToken).toBe(token);
    expect(app.store.get().appScreen).toBe("dashboard");
  });

  it("in Spanish: Spanish texts and prompt, the core's refusal in English, and the user stays signed in", async () => {
    const app = show("Spanish");
    expect(screen.getByRole("heading", { name: "Copia de seguridad / Restauración" })).toBeTruthy();
    expect(screen.getByText("La ubicación se mostrará después de iniciar sesión.")).toBeTruthy();
    typePassword(twelveBlanks);
    dialogAnswers = [missingFile, missingFolder];
    fireEvent.click(button("Restaurar copia de seguridad cifrada"));
    await screen.findByText(refusal("restore_encrypted_backup"));
    expect(confirmTexts[0]).toMatch(/^La restauración descifrará la copia seleccionada .* ¿Deseas continuar\?$/);
    expect(dialogCalls).toEqual([
      { directory: false, multiple: false, filters: [{ name: "Pennaroy encrypted backup", extensions: ["bwbackup"] }] },
    ]);
    expect(password().value).toBe(twelveBlanks);

    fireEvent.click(button("Restaurar desde copia de seguridad"));
    await screen.findByText(refusal("restore_local_backup"));
    expect(app.store.get().sessionToken).toBe(token);
    expect(app.store.get().appScreen).toBe("dashboard");
  });
});
