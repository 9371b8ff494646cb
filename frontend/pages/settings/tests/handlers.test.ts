import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptyNewUserForm } from "../../../ground/constants";
import type { AppSnapshot, ChurchProfile, UserAccount } from "../../../ground/types";
import { createAppStore, type AppState, type AppStore } from "../../../state";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import recorded from "./settings.answers.json";
import { profile } from "./settings.scenarios.mjs";
import { settingsMessages } from "../labels";

const answers = recorded as unknown as Record<string, Exchange[]>;
const setup = answers.admin.find((e) => e.cmd === "create_initial_setup")!.reply.ok as AppSnapshot;
const listed = answers.admin.find((e) => e.cmd === "list_users")!.reply.ok as UserAccount[];

let core: ReplayCore;
let shellAnswers: unknown[];
vi.mock("../../../invoke", () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args),
  postRequest: async (_handler: string, body: { op: string }) => {
    core.sent.push({ cmd: `shell:${body.op}`, args: {} });
    return shellAnswers.shift() ?? null;
  },
}));

const handlers = await import("../handlers");

let store: AppStore;
let prompts: string[];
let promptAnswer: boolean;

beforeEach(() => {
  core = replayCore(answers.admin);
  shellAnswers = [];
  prompts = [];
  promptAnswer = true;
  vi.stubGlobal("confirm", (text: string) => {
    prompts.push(text);
    return promptAnswer;
  });
  store = createAppStore();
  store.patch({
    churchProfile: setup.churchProfile,
    profileForm: setup.churchProfile,
    user: setup.user,
    sessionToken: setup.sessionToken,
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  expect(core.unrecorded).toEqual([]);
});

const spanish = () => store.patch({ churchProfile: { ...(store.get().churchProfile as ChurchProfile), defaultLanguage: "Spanish" } });
const texts = (state: AppState, ...keys: (keyof AppState)[]) => keys.map((key) => state[key]);

describe("user administration", () => {
  it("checks a new user in English whatever the language, then creates it and empties the form", async () => {
    spanish();
    const teo = { fullName: "Teo Treasurer", username: "teo", password: "password2", role: "Treasurer" };
    for (const [form, text] of [
      [{ ...teo, username: "   " }, "Full name and username are required."],
      [{ ...teo, password: "seven77" }, "Password must be at least 8 characters."],
    ] as const) {
      store.patch({ newUser: form });
      await handlers.handleUserCreate(store);
      expect(store.get().userManagementError).toBe(text);
      expect(store.get().newUser).toEqual(form);
    }
    expect(core.calls("create_user")).toEqual([]);

    store.patch({ newUser: teo });
    await handlers.handleUserCreate(store);
    expect(texts(store.get(), "userManagementError", "userManagementSuccess")).toEqual(["", "User created successfully."]);
    expect(store.get().users.map((u) => [u.username, u.role, u.isActive])).toEqual([
      ["sam", "Admin", true],
      ["teo", "Treasurer", true],
    ]);
    expect(store.get().newUser).toEqual(emptyNewUserForm);

    // The core's refusal is shown as received and the form stays as typed.
    const again = { fullName: "Teo Again", username: "teo", password: "password2", role: "Viewer" };
    store.patch({ newUser: again });
    await handlers.handleUserCreate(store);
    expect(texts(store.get(), "userManagementError", "userManagementSuccess")).toEqual(["Username already exists.", ""]);
    expect(store.get().newUser).toEqual(again);
  });

  it("refuses to deactivate one's own user without asking, asks for another, and Cancel sends nothing", async () => {
    const sam = listed[0];
    await handlers.handleUserDeactivate(store, sam);
    expect(store.get().userManagementError).toBe("You cannot deactivate your own user while signed in.");
    expect(prompts).toEqual([]);

    store.patch({ newUser: { fullName: "Teo Treasurer", username: "teo", password: "password2", role: "Treasurer" } });
    await handlers.handleUserCreate(store);
    const teo = store.get().users[1];

    promptAnswer = false;
    await handlers.handleUserDeactivate(store, teo);
    expect(prompts).toEqual(["Deactivate user teo? They will no longer be able to sign in."]);
    expect(core.calls("deactivate_user")).toEqual([]);
    expect(texts(store.get(), "userManagementError", "userManagementSuccess")).toEqual(["", ""]);

    promptAnswer = true;
    await handlers.handleUserDeactivate(store, teo);
    expect(store.get().userManagementSuccess).toBe("User teo was deactivated.");
    const inactive = store.get().users.find((u) => u.username === "teo")!;
    expect(inactive.isActive).toBe(false);

    await handlers.handleUserDeactivate(store, inactive);
    expect(store.get().userManagementError).toBe("That user is already inactive.");
    await handlers.handleUserReactivate(store, inactive);
    expect(store.get().userManagementSuccess).toBe("User teo was reactivated.");
    await handlers.handleUserReactivate(store, store.get().users.find((u) => u.username === "teo")!);
    expect(store.get().userManagementError).toBe("That user is already active.");
    expect(core.calls("reactivate_user")).toHaveLength(1);
  });

  it("edits a user in the inline editor, and shows the core's refusal of one's own role change", async () => {
    store.patch({ newUser: { fullName: "Teo Treasurer", username: "teo", password: "password2", role: "Treasurer" } });
    await handlers.handleUserCreate(store);

    handlers.handleUserEditStart(store, store.get().users[1]);
    expect(store.get().editingUser).toEqual({ fullName: "Teo Treasurer", role: "Treasurer" });
    store.patch({ editingUser: { fullName: "  ", role: "Viewer" } });
    await handlers.handleUserUpdate(store);
    expect(store.get().userManagementError).toBe("Full name is required.");

    store.patch({ editingUser: { fullName: "Teo Tesorero", role: "Viewer" } });
    await handlers.handleUserUpdate(store);
    expect(store.get().userManagementSuccess).toBe("User updated successfully.");
    expect(store.get().editingUserId).toBeNull();
    expect(store.get().users.find((u) => u.id === 2)).toMatchObject({ fullName: "Teo Tesorero", role: "Viewer" });

    handlers.handleUserEditStart(store, store.get().users.find((u) => u.id === 1)!);
    store.patch({ editingUser: { fullName: "Sam Reed", role: "Viewer" } });
    await handlers.handleUserUpdate(store);
    expect(store.get().userManagementError).toBe("You cannot remove your own Admin role while signed in.");
    expect(store.get().editingUserId).toBe(1);
  });
});

describe("the church profile", () => {
  it("checks the required fields in the language of the moment", async () => {
    spanish();
    store.patch({ profileForm: { ...profile, city: "  " } });
    await handlers.handleProfileSubmit(store);
    expect(store.get().profileError).toBe(
      "El nombre de la iglesia, dirección, ciudad, estado y código postal son obligatorios.",
    );
    expect(core.calls("update_church_profile")).toEqual([]);
  });

  it("saves the form; a new language empties every line written in the old one and says the save in the new one", async () => {
    store.patch({
      profileForm: { ...profile, defaultLanguage: "Spanish", phone: "555-0100" },
      profileError: "old",
      voidError: "Void reason is required.",
      conferenceRemittanceError: "Void reason is required.",
      weeklyBatchError: "A reason is required to reopen a weekly batch.",
      userManagementSuccess: "User created successfully.",
    });
    await handlers.handleProfileSubmit(store);
    const state = store.get();
    expect(state.churchProfile).toMatchObject({ defaultLanguage: "Spanish", phone: "555-0100" });
    expect(state.profileForm).toEqual(state.churchProfile);
    expect(texts(state, "profileError", "voidError", "conferenceRemittanceError", "weeklyBatchError", "userManagementSuccess")).toEqual(
      ["", "", "", "", ""],
    );
    expect(state.profileSuccess).toBe(settingsMessages.Spanish.profileSaved);
  });

  it("asks for an image; a cancelled dialog does nothing and a refused copy leaves the path", async () => {
    shellAnswers = [null];
    await handlers.handleLogoChoose(store);
    expect(core.sent.map((s) => s.cmd)).toEqual(["shell:openFile"]);

    shellAnswers = ["/nonexistent/church-logo.png"];
    store.patch({ profileSuccess: "earlier" });
    await handlers.handleLogoChoose(store);
    expect(texts(store.get(), "profileError", "profileSuccess")).toEqual(["Selected logo file was not found.", "earlier"]);
    expect(store.get().profileForm?.logoPath).toBe("");
  });
});

describe("security", () => {
  it.each([
    ["English", { currentPassword: "x", newPassword: "seven77", confirmPassword: "seven77" }, "New password must be at least 8 characters."],
    ["Spanish", { currentPassword: "x", newPassword: "seven77", confirmPassword: "seven77" }, "La nueva contraseña debe tener al menos 8 caracteres."],
    ["Spanish", { currentPassword: "x", newPassword: "password3", confirmPassword: "password4" }, "La nueva contraseña y la confirmación no coinciden."],
  ] as const)("checks the new password in %s", async (language, form, text) => {
    if (language === "Spanish") spanish();
    store.patch({ passwordForm: form });
    await handlers.handlePasswordSubmit(store);
    expect(store.get().passwordError).toBe(text);
    expect(store.get().passwordForm).toEqual(form);
    expect(core.calls("change_password")).toEqual([]);
  });

  it("keeps the form after a wrong current password and empties it after a change", async () => {
    store.patch({ passwordForm: { currentPassword: "wrong-one", newPassword: "password3", confirmPassword: "password3" } });
    await handlers.handlePasswordSubmit(store);
    expect(store.get().passwordError).toBe("Current password is incorrect.");
    expect(store.get().passwordForm.currentPassword).toBe("wrong-one");

    store.patch({ passwordForm: { currentPassword: "password1", newPassword: "password3", confirmPassword: "password3" } });
    await handlers.handlePasswordSubmit(store);
    expect(store.get().passwordError).toBe("");
    expect(store.get().passwordSuccess).not.toBe("");
    expect(store.get().passwordForm).toEqual({ currentPassword: "", newPassword: "", confirmPassword: "" });
  });

  it("rotates the recovery key only after the prompt, and opens the key dialog in the language", async () => {
    spanish();
    promptAnswer = false;
    store.patch({ passwordError: "earlier" });
    await handlers.handleRecoveryKeyRotate(store);
    expect(prompts).toEqual(["Esto invalidará la clave de recuperación anterior. ¿Deseas generar una nueva clave?"]);
    expect(core.calls("rotate_password_recovery_key")).toEqual([]);

    promptAnswer = true;
    await handlers.handleRecoveryKeyRotate(store);
    const reply = answers.admin.find((e) => e.cmd === "rotate_password_recovery_key")!.reply.ok as { recoveryKey: string };
    expect(store.get().passwordSuccess).toBe("Nueva clave de recuperación creada. Guárdala ahora.");
    expect(store.get().recoveryKeyNotice).toEqual({
      recoveryKey: reply.recoveryKey,
      title: "Nueva clave de recuperación",
      message: expect.any(String),
    });
  });
});
