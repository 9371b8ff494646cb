import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { replayCore, type Exchange, type ReplayCore } from "../../testing/replay";
import recorded from "./entry.answers.json";
import { englishSetup, spanishSetup } from "./entry.scenarios.mjs";

// The answers the real core gave to these very requests (entry.scenarios.mjs).
const answers = recorded as unknown as Record<string, Exchange[]>;

let core: ReplayCore;
vi.mock("../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));

const { AppRoot } = await import("../AppRoot");
// The program's sections are counted exactly; a page added since adds its own.
const { addedSectionsFor } = await import("../../testing/addedSections");

function start(...scenarios: string[]) {
  core = replayCore(...scenarios.map((name) => answers[name]));
  return render(<AppRoot />);
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  expect(core.unrecorded).toEqual([]);
});

// The recovery key the setup of a scenario answered.
function setupKey(scenario: string): string {
  const setup = answers[scenario].find((e) => e.cmd === "create_initial_setup")?.reply.ok as { recoveryKey: string } | undefined;
  if (setup) return setup.recoveryKey;
  const reset = answers[scenario].filter((e) => e.cmd === "reset_password_with_recovery")[1];
  return (reset.args.input as { recoveryKey: string }).recoveryKey;
}

const field = (name: string) => document.querySelector(`[name="${name}"]`) as HTMLInputElement;
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (element: HTMLElement, value: string) => fireEvent.change(element, { target: { value } });

function fillSetup(values: Record<string, string>) {
  for (const [name, value] of Object.entries(values)) {
    if (name !== "logoPath" && name !== "defaultLanguage" && name !== "dateFormat") type(field(name), value);
  }
}

const spanishForm = { ...spanishSetup, confirmPassword: spanishSetup.password };
const englishForm = { ...englishSetup, confirmPassword: englishSetup.password };

async function reachSetup(language: "Spanish" | "English") {
  start(language === "Spanish" ? "newInstall" : "newInstallEnglish");
  if (language === "Spanish") {
    // Through the terms, as a new installation does.
    await screen.findByText("Antes de usar Pennaroy");
    fireEvent.click(field("legalAccepted"));
    fireEvent.click(screen.getByRole("button", { name: "Aceptar y continuar" }));
    await screen.findByText("Set up Pennaroy");
    type(field("defaultLanguage"), "Spanish");
  } else {
    await screen.findByText("Set up Pennaroy");
  }
}

async function signIn(username: string, password: string, button = "Sign in") {
  type(byId("login-username"), username);
  type(byId("login-password"), password);
  fireEvent.click(screen.getByRole("button", { name: button }));
}

async function reachSignedIn(username = "sam") {
  start("englishChurch");
  await screen.findByRole("heading", { name: "Sign in" });
  await signIn(username, "password1");
  await waitFor(() => expect(document.querySelector(".app-shell")).not.toBeNull());
}

describe("entry decision", () => {
  it("starts on the loading screen in English, then shows the terms in Spanish", async () => {
    start("newInstall");
    expect(screen.getByRole("heading").textContent).toBe("Loading");
    expect(screen.getByText("Preparing the local database...")).toBeTruthy();
    await screen.findByText("Antes de usar Pennaroy");
    expect(field("legalLanguage").value).toBe("Spanish");
    expect(core.calls("is_configured")).toHaveLength(0);
  });

  it.each([
    ["newInstall", "Antes de usar Pennaroy"],
    ["newInstallEnglish", "Set up Pennaroy"],
    ["englishChurch", "Sign in"],
  ])("%s shows %s", async (scenario, heading) => {
    start(scenario);
    expect((await screen.findByRole("heading", { name: heading })).tagName).toBe("H1");
  });

  it("shows the setup screen with the error when the decision fails", async () => {
    core = replayCore();
    core.fail("has_accepted_legal_terms", "database is locked");
    render(<AppRoot />);
    await screen.findByText("database is locked");
    expect(screen.getByText("Set up Pennaroy")).toBeTruthy();
  });
});

describe("legal terms", () => {
  it("accepts in Spanish with the terms version and moves on to setup", async () => {
    start("newInstall");
    await screen.findByText("Antes de usar Pennaroy");
    const accept = screen.getByRole("button", { name: "Aceptar y continuar" }) as HTMLButtonElement;
    expect(accept.disabled).toBe(true);
    expect(screen.getByText(/Versión de condiciones: 2026-05-22\.1/)).toBeTruthy();
    fireEvent.click(field("legalAccepted"));
    expect(accept.disabled).toBe(false);
    fireEvent.click(accept);
    await screen.findByText("Set up Pennaroy");
    expect(core.calls("accept_legal_terms")).toEqual([
      { input: { termsVersion: "2026-05-22.1", language: "Spanish", accepted: true } },
    ]);
  });

  it("switches the screen and the page language to English", async () => {
    start("newInstall");
    await screen.findByText("Antes de usar Pennaroy");
    expect(document.documentElement.lang).toBe("es");
    type(field("legalLanguage"), "English");
    expect(screen.getByText("Before using Pennaroy")).toBeTruthy();
    expect(screen.getByText(/If you do not agree with these terms, do not use the application with real data\./)).toBeTruthy();
    expect(document.documentElement.lang).toBe("en");
  });

  // The core refuses a wrong terms version and a failed quit only in faults the
  // window cannot be made to show; their texts are given here.
  it("shows a refusal as received and the decline detail in the chosen language", async () => {
    start("newInstall");
    core.fail("accept_legal_terms", "Legal terms version does not match this application version.");
    core.fail("quit_app", "cannot quit");
    await screen.findByText("Antes de usar Pennaroy");
    fireEvent.click(field("legalAccepted"));
    fireEvent.click(screen.getByRole("button", { name: "Aceptar y continuar" }));
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Legal terms version does not match this application version.",
    );
    fireEvent.click(screen.getByRole("button", { name: "No aceptar y cerrar" }));
    await screen.findByText(
      "No se puede continuar sin aceptar las condiciones. Cierra la aplicación para salir. Detalle: cannot quit",
    );
    expect(core.calls("quit_app")).toEqual([{}]);
  });
});

describe("setup", () => {
  it.each([
    [{ churchName: "   " }, "Church name and address are required.", ["churchName", "address"]],
    [{ address: "" }, "Church name and address are required.", ["churchName", "address"]],
    [{ city: " " }, "City, state, and ZIP code are required.", ["city", "state", "zipCode"]],
    [{ zipCode: "" }, "City, state, and ZIP code are required.", ["city", "state", "zipCode"]],
    [{ fullName: "" }, "Full name and username are required.", ["fullName", "username"]],
    [{ username: "  " }, "Full name and username are required.", ["fullName", "username"]],
    [{ password: "seven77", confirmPassword: "seven77" }, "Password must be at least 8 characters.", ["password"]],
    [{ password: "       ", confirmPassword: "       " }, "Password must be at least 8 characters.", ["password"]],
    [{ confirmPassword: "secreto124" }, "Passwords do not match.", ["password", "confirmPassword"]],
    [{ churchName: "", password: "short" }, "Church name and address are required.", ["churchName", "address"]],
  ])("refuses %j with an English message in a Spanish form, sending nothing", async (change, message, faulty) => {
    await reachSetup("Spanish");
    expect(screen.getByText("Configurar Pennaroy")).toBeTruthy();
    fillSetup({ ...spanishForm, ...change });
    fireEvent.click(screen.getByRole("button", { name: "Crear y continuar" }));
    const line = await screen.findByRole("alert");
    expect(line.textContent).toBe(message);
    expect(core.calls("create_initial_setup")).toHaveLength(0);
    // The fields at fault, and only they, are tied to the error line.
    const invalid = [...document.querySelectorAll("[aria-invalid=true]")].map((e) => e.getAttribute("name"));
    expect(invalid).toEqual(faulty);
    for (const name of faulty) expect(field(name).getAttribute("aria-describedby")).toBe(line.id);
    // Fixing a field takes the stale message away.
    type(field(faulty[0]), "x");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("sends the form as typed without the confirmation, then opens sign-in under the key dialog", async () => {
    await reachSetup("Spanish");
    fillSetup(spanishForm);
    fireEvent.click(screen.getByRole("button", { name: "Crear y continuar" }));
    const dialog = await screen.findByRole("dialog", { name: "Clave de recuperación" });
    expect(core.calls("create_initial_setup")).toEqual([{ input: spanishSetup }]);
    expect(within(dialog).getByText(setupKey("newInstall")).className).toBe("recovery-key-display");
    expect(within(dialog).getByText(/Guarda esta clave ahora\./)).toBeTruthy();
    expect(within(dialog).getByText(/No podemos mostrar esta clave otra vez/).className).toBe("error-message");
    // The sign-in screen under it is in the church's language, with the trimmed user name.
    expect(screen.getByRole("heading", { name: "Iniciar sesión", hidden: true })).toBeTruthy();
    expect(screen.getByText("Iglesia Central").className).toBe("eyebrow");
    expect(byId("login-username").value).toBe("ana");
    expect(document.documentElement.lang).toBe("es");
    const token = (answers.newInstall[4].reply.ok as { sessionToken: string }).sessionToken;
    await waitFor(() => expect(core.calls("list_monthly_close_statuses")).toEqual([{ sessionToken: token }]));
    expect(core.calls("get_storage_locations")).toEqual([{ sessionToken: token }]);

    // The dialog holds the focus; closing it leaves the user on the password.
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Copiar clave" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Ya la guardé" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(byId("login-password"));
  });

  it("sends one setup for a double submission", async () => {
    await reachSetup("English");
    fillSetup(englishForm);
    core.hold();
    const submit = screen.getByRole("button", { name: "Create and continue" });
    fireEvent.click(submit);
    fireEvent.click(submit);
    await core.release();
    await screen.findByRole("dialog", { name: "Recovery key" });
    expect(core.calls("create_initial_setup")).toHaveLength(1);
  });
});

describe("recovery-key dialog copy", () => {
  async function openDialog() {
    await reachSetup("English");
    fillSetup(englishForm);
    fireEvent.click(screen.getByRole("button", { name: "Create and continue" }));
    return screen.findByRole("dialog", { name: "Recovery key" });
  }

  it("turns the label to Copied after a successful copy", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const dialog = await openDialog();
    fireEvent.click(within(dialog).getByRole("button", { name: "Copy key" }));
    await within(dialog).findByRole("button", { name: "Copied" });
    expect(writeText).toHaveBeenCalledWith(setupKey("newInstallEnglish"));
  });

  it("keeps Copy key when the clipboard refuses or is missing", async () => {
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: vi.fn().mockRejectedValue(new Error("no")) } });
    const dialog = await openDialog();
    fireEvent.click(within(dialog).getByRole("button", { name: "Copy key" }));
    await act(async () => {});
    expect(within(dialog).getByRole("button", { name: "Copy key" })).toBeTruthy();
    vi.stubGlobal("navigator", { ...navigator, clipboard: undefined });
    fireEvent.click(within(dialog).getByRole("button", { name: "Copy key" }));
    await act(async () => {});
    expect(within(dialog).getByRole("button", { name: "Copy key" })).toBeTruthy();
  });
});

describe("sign-in, frame and sign-out", () => {
  it("puts focus on the first field, and keeps both fields after a refused sign-in", async () => {
    start("englishChurch");
    await screen.findByRole("heading", { name: "Sign in" });
    expect(document.activeElement).toBe(byId("login-username"));
    expect(screen.getByText("Pennaroy").className).toBe("eyebrow");
    await signIn(" sam", "wrong ");
    expect((await screen.findByRole("alert")).textContent).toBe("Invalid username or password.");
    expect(core.calls("login")).toEqual([{ input: { username: " sam", password: "wrong " } }]);
    expect(byId("login-username").value).toBe(" sam");
    expect(byId("login-password").value).toBe("wrong ");
    expect(byId("login-password").getAttribute("aria-invalid")).toBe("true");
    type(byId("login-password"), "password1");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("sends one sign-in for a double submission", async () => {
    start("englishChurch");
    await screen.findByRole("heading", { name: "Sign in" });
    core.hold();
    await signIn("sam", "password1");
    fireEvent.submit(byId("login-form") as unknown as HTMLFormElement);
    await core.release();
    await waitFor(() => expect(document.querySelector(".app-shell")).not.toBeNull());
    expect(core.calls("login")).toHaveLength(1);
  });

  it.each([
    ["sam", 17, "Admin"],
    ["teo", 15, "Treasurer"],
    ["val", 7, "Viewer"],
  ])("draws the frame of %s", async (username, count, pill) => {
    await reachSignedIn(username);
    const sidebar = screen.getByRole("complementary", { name: "Main navigation" });
    expect(within(sidebar).getAllByRole("button")).toHaveLength(count + addedSectionsFor(pill).length);
    expect(within(sidebar).getByRole("button", { name: "Dashboard" }).className).toBe("nav-item active");
    expect(document.querySelector(".user-pill")!.textContent).toBe(pill);
    expect(document.querySelector(".topbar .eyebrow")!.textContent).toBe("Grace Chapel");
    const title = document.querySelector(".topbar h1") as HTMLElement;
    expect(title.textContent).toBe("Dashboard");
    // A page without fields puts focus on its title.
    expect(document.activeElement).toBe(title);
  });

  it("draws every section for a role it does not know, but no Settings page", async () => {
    start("englishChurch");
    // The recorded sign-in, with a role text the core never gives.
    const admin = answers.englishChurch.find((e) => e.cmd === "login" && "ok" in e.reply)!;
    const snapshot = admin.reply.ok as { user: { role: string } };
    core = replayCore([{ ...admin, reply: { ok: { ...snapshot, user: { ...snapshot.user, role: "Auditor" } } } }], answers.englishChurch);
    await screen.findByRole("heading", { name: "Sign in" });
    await signIn("sam", "password1");
    const sidebar = await screen.findByRole("complementary", { name: "Main navigation" });
    expect(within(sidebar).getAllByRole("button")).toHaveLength(17 + addedSectionsFor("Auditor").length);
    expect(document.querySelector(".user-pill")!.textContent).toBe("Auditor");
    fireEvent.click(within(sidebar).getByRole("button", { name: "Settings" }));
    // A section is shown once its page's code is fetched.
    await waitFor(() => expect(document.querySelector(".topbar h1")!.textContent).toBe("Settings"));
    expect(document.querySelector(".workspace .page-panel")).toBeNull();
  });

  it("signs out to a sign-in screen that keeps the church name and language", async () => {
    start("spanishChurch");
    // No profile is held before the first sign-in of a run, so the screen is English.
    await screen.findByRole("heading", { name: "Sign in" });
    expect(document.documentElement.lang).toBe("en");
    await signIn("ana", "secreto123");
    await screen.findByRole("button", { name: "Cerrar sesión" });
    expect(document.documentElement.lang).toBe("es");
    expect(document.querySelector(".user-pill")!.textContent).toBe("Administrador");
    expect(document.querySelector(".topbar h1")!.textContent).toBe("Panel principal");
    fireEvent.click(screen.getByRole("button", { name: "Configuración" }));
    fireEvent.click(screen.getByRole("button", { name: "Cerrar sesión" }));
    await screen.findByRole("heading", { name: "Iniciar sesión" });
    expect(screen.getByText("Iglesia Central").className).toBe("eyebrow");
    expect(byId("login-username").value).toBe("");
    expect(byId("login-password").value).toBe("");
    expect(document.activeElement).toBe(byId("login-username"));
    const token = (answers.spanishChurch[2].reply.ok as { sessionToken: string }).sessionToken;
    expect(core.calls("logout")).toEqual([{ sessionToken: token }]);
    // Signing in again lands on the dashboard, not on the last section.
    await signIn("ana", "secreto123", "Iniciar sesión");
    await screen.findByRole("button", { name: "Cerrar sesión" });
    expect(document.querySelector(".topbar h1")!.textContent).toBe("Panel principal");
  });

  // The core ends a session in memory and cannot be made to fail at it; the failure is given here.
  it("signs out even when the core cannot end the session", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await reachSignedIn();
    core.fail("logout", "poisoned lock: another task failed inside");
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    await screen.findByRole("heading", { name: "Sign in" });
    expect(warn).toHaveBeenCalledWith(
      "Could not invalidate backend session during logout.",
      "poisoned lock: another task failed inside",
    );
  });

  it("keeps the year chosen in the topbar across sections", async () => {
    await reachSignedIn();
    const select = field("topbarYear") as unknown as HTMLSelectElement;
    const years = [...select.options].map((o) => Number(o.value));
    expect(years).toHaveLength(3);
    type(select, String(years[2]));
    expect(select.value).toBe(String(years[2]));
    fireEvent.click(screen.getByRole("button", { name: "Monthly Close" }));
    expect((field("topbarYear") as unknown as HTMLSelectElement).value).toBe(String(years[2]));
  });

  it("asks the window to tidy its memory once the page has been still a moment, never while it changes", async () => {
    const tidy = vi.fn();
    vi.stubGlobal("__pennaroyTidy", tidy);
    await reachSignedIn();
    const pause = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));
    const select = field("topbarYear") as unknown as HTMLSelectElement;
    const years = [...select.options].map((o) => o.value);
    await pause(1700);
    tidy.mockClear();
    // A change every 0.6 s: never 1.5 s still.
    for (let i = 0; i < 4; i++) {
      type(select, years[i % years.length]);
      await pause(600);
    }
    expect(tidy).not.toHaveBeenCalled();
    await pause(1100);
    expect(tidy).toHaveBeenCalledTimes(1);
    await pause(1700);
    expect(tidy).toHaveBeenCalledTimes(1);
  }, 15000);
});

describe("password recovery", () => {
  async function openRecovery(language: "English" | "Spanish") {
    start(language === "English" ? "englishChurch" : "spanishChurch");
    await screen.findByRole("heading", { name: "Sign in" });
    if (language === "Spanish") {
      // The language comes from a held profile: sign in and out once.
      await signIn("val", "password1");
      fireEvent.click(await screen.findByRole("button", { name: "Cerrar sesión" }));
      await screen.findByRole("heading", { name: "Iniciar sesión" });
    }
  }

  const fill = (form: Record<string, string>) => {
    type(byId("recovery-username"), form.username ?? "");
    type(byId("recovery-key"), form.recoveryKey ?? "");
    type(byId("recovery-new-password"), form.newPassword ?? "");
    type(byId("recovery-confirm-password"), form.confirmPassword ?? "");
  };

  const good = (language: "English" | "Spanish") => ({
    username: language === "English" ? " sam " : " ana ",
    recoveryKey: setupKey(language === "English" ? "englishChurch" : "spanishChurch"),
    newPassword: "nuevaClave1",
    confirmPassword: "nuevaClave1",
  });

  it.each([
    ["English", { username: "  " }, "Enter the username."],
    ["English", { recoveryKey: " " }, "Enter the recovery key."],
    ["English", { newPassword: "1234567", confirmPassword: "1234567" }, "New password must be at least 8 characters."],
    ["English", { confirmPassword: "other-one" }, "New password and confirmation do not match."],
    ["Spanish", { username: "" }, "Escribe el usuario."],
    ["Spanish", { recoveryKey: "" }, "Escribe la clave de recuperación."],
    ["Spanish", { newPassword: "short", confirmPassword: "short" }, "La nueva contraseña debe tener al menos 8 caracteres."],
    ["Spanish", { confirmPassword: "x" }, "La nueva contraseña y la confirmación no coinciden."],
  ] as const)("in %s refuses %j before sending", async (language, change, message) => {
    await openRecovery(language);
    fill({ ...good(language), ...change });
    fireEvent.submit(byId("recovery-form") as unknown as HTMLFormElement);
    expect((await screen.findByRole("alert")).textContent).toBe(message);
    expect(core.calls("reset_password_with_recovery")).toHaveLength(0);
  });

  it("counts a password in UTF-16 units, as the web view does", async () => {
    await openRecovery("English");
    const astral = "😀😀😀😀";
    core.fail("reset_password_with_recovery", "New password must be at least 8 characters.");
    fill({ ...good("English"), newPassword: astral, confirmPassword: astral });
    fireEvent.submit(byId("recovery-form") as unknown as HTMLFormElement);
    await waitFor(() => expect(core.calls("reset_password_with_recovery")).toHaveLength(1));
  });

  it.each([
    ["English", "Password reset successfully. Save the new recovery key now.", "New recovery key", "sam"],
    ["Spanish", "Contraseña restablecida. Guarda la nueva clave de recuperación.", "Nueva clave de recuperación", "ana"],
  ] as const)("in %s resets, fills the user name and shows the new key", async (language, message, title, user) => {
    await openRecovery(language);
    fill(good(language));
    fireEvent.submit(byId("recovery-form") as unknown as HTMLFormElement);
    const dialog = await screen.findByRole("dialog", { name: title });
    const result = answers[language === "English" ? "englishChurch" : "spanishChurch"].at(-1)!.reply.ok as {
      recoveryKey: string;
    };
    expect(within(dialog).getByText(result.recoveryKey)).toBeTruthy();
    expect(screen.getByText(message).className).toBe("success-message");
    expect(core.calls("reset_password_with_recovery")).toEqual([
      { input: { username: good(language).username, recoveryKey: good(language).recoveryKey, newPassword: "nuevaClave1" } },
    ]);
    expect(byId("login-username").value).toBe(user);
    expect(byId("recovery-username").value).toBe("");
    expect(byId("recovery-key").value).toBe("");
  });

  it("sends one reset for a double click, and shows only its success", async () => {
    await openRecovery("English");
    fill(good("English"));
    core.hold();
    const reset = screen.getByRole("button", { name: "Reset password" });
    fireEvent.click(reset);
    fireEvent.click(reset);
    await core.release();
    await screen.findByRole("dialog", { name: "New recovery key" });
    expect(core.calls("reset_password_with_recovery")).toHaveLength(1);
    expect(screen.queryByText("Recovery key is incorrect.")).toBeNull();
    expect(screen.getByText("Password reset successfully. Save the new recovery key now.")).toBeTruthy();
  });

  it("shows the core's refusal as received, and takes it away when the key is retyped", async () => {
    await openRecovery("Spanish");
    fill({ ...good("Spanish"), recoveryKey: "AAAA-BBBB-CCCC-DDDD-EEEE" });
    fireEvent.submit(byId("recovery-form") as unknown as HTMLFormElement);
    expect((await screen.findByRole("alert")).textContent).toBe("Recovery key is incorrect.");
    type(byId("recovery-key"), "x");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
