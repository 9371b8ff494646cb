import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppSnapshot, ChurchProfile } from "../types";

// A small stand-in for the core, answering the commands the frame and the entry screens send.
interface FakeCore {
  accepted: boolean;
  profile: ChurchProfile | null;
  users: Map<string, { password: string; role: string; fullName: string }>;
  recoveryKey: string;
  failures: Record<string, string>;
  calls: { cmd: string; args: Record<string, unknown> }[];
  tokens: number;
}

let core: FakeCore;

function snapshot(username: string, recoveryKey: string | null): AppSnapshot {
  const user = core.users.get(username)!;
  core.tokens += 1;
  return {
    churchProfile: core.profile!,
    user: { fullName: user.fullName, username, role: user.role },
    sessionToken: `token-${core.tokens}`,
    recoveryKey,
    donors: [],
    donations: [],
    expenses: [],
    funds: [],
    accounts: [],
    weeklyBatches: [],
    departments: [],
  };
}

async function fakeInvoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  core.calls.push({ cmd, args });
  if (cmd in core.failures) throw core.failures[cmd];
  const input = args.input as Record<string, string> | undefined;
  switch (cmd) {
    case "has_accepted_legal_terms":
      return core.accepted;
    case "is_configured":
      return core.profile !== null;
    case "accept_legal_terms":
      core.accepted = true;
      return true;
    case "create_initial_setup": {
      const i = input!;
      core.profile = {
        churchName: i.churchName.trim(),
        address: i.address.trim(),
        city: i.city.trim(),
        state: i.state.trim(),
        zipCode: i.zipCode.trim(),
        phone: i.phone.trim(),
        email: i.email.trim(),
        defaultLanguage: i.defaultLanguage.trim(),
        dateFormat: i.dateFormat,
        logoPath: "",
      };
      core.users.set(i.username.trim(), { password: i.password, role: "Admin", fullName: i.fullName.trim() });
      return snapshot(i.username.trim(), core.recoveryKey);
    }
    case "login": {
      const user = core.users.get(input!.username.trim());
      if (!user || user.password !== input!.password) throw "Invalid username or password.";
      return snapshot(input!.username.trim(), null);
    }
    case "reset_password_with_recovery": {
      if (input!.recoveryKey !== core.recoveryKey) throw "Recovery key is incorrect.";
      const user = core.users.get(input!.username.trim());
      if (!user) throw "Active user was not found.";
      user.password = input!.newPassword;
      core.recoveryKey = "NEWK-EY22-3456-789A-BCDE";
      return { message: "Password reset successfully. Save the new recovery key now.", recoveryKey: core.recoveryKey };
    }
    case "logout":
    case "quit_app":
      return null;
    case "list_monthly_close_statuses":
      return [];
    case "get_storage_locations":
      return { appDataDir: "/d", databasePath: "/d/brackwold.sqlite3", logosDir: "/d/logos", auditJournalDir: "/d/.audit-journal" };
    default:
      throw `Command ${cmd} not found`;
  }
}

vi.mock("../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => fakeInvoke(cmd, args) }));

const { AppRoot } = await import("../AppRoot");

const sent = (cmd: string) => core.calls.filter((call) => call.cmd === cmd);

function setField(name: string, value: string) {
  const field = document.querySelector(`[name="${name}"]`) as HTMLInputElement;
  fireEvent.change(field, { target: { value } });
}

function loginField(id: string, value: string) {
  fireEvent.change(document.getElementById(id)!, { target: { value } });
}

const goodSetup: Record<string, string> = {
  churchName: "  Iglesia Central ",
  address: "1 Calle Uno",
  city: "Ponce",
  state: "PR",
  zipCode: "00716",
  phone: "",
  email: "",
  fullName: "Ana Ruiz",
  username: "  ana ",
  password: "secreto123",
  confirmPassword: "secreto123",
};

function fillSetup(values: Record<string, string>) {
  for (const [name, value] of Object.entries(values)) setField(name, value);
}

beforeEach(() => {
  core = {
    accepted: false,
    profile: null,
    users: new Map(),
    recoveryKey: "ABCD-EFGH-JKLM-NPQR-STUV",
    failures: {},
    calls: [],
    tokens: 0,
  };
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function reachSetup(language: "Spanish" | "English" = "Spanish") {
  core.accepted = true;
  render(<AppRoot />);
  await screen.findByText("Set up Pennaroy");
  if (language === "Spanish") setField("defaultLanguage", "Spanish");
}

async function reachSignedIn(role = "Admin") {
  core.accepted = true;
  core.profile = { churchName: "Grace Chapel", defaultLanguage: "English", dateFormat: "Auto" } as ChurchProfile;
  core.users.set("sam", { password: "password1", role, fullName: "Sam" });
  render(<AppRoot />);
  await screen.findByRole("heading", { name: "Sign in" });
  loginField("login-username", "sam");
  loginField("login-password", "password1");
  fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
  await waitFor(() => expect(document.querySelector(".app-shell")).not.toBeNull());
}

describe("entry decision", () => {
  it("starts on the loading screen in English and shows the terms in Spanish", async () => {
    render(<AppRoot />);
    expect(screen.getByRole("heading").textContent).toBe("Loading");
    expect(screen.getByText("Preparing the local database...")).toBeTruthy();
    await screen.findByText("Antes de usar Pennaroy");
    expect((document.querySelector('[name="legalLanguage"]') as HTMLSelectElement).value).toBe("Spanish");
    expect(sent("is_configured")).toHaveLength(0);
  });

  it.each([
    [false, false, "Antes de usar Pennaroy"],
    [true, false, "Set up Pennaroy"],
    [true, true, "Sign in"],
  ])("accepted %s, configured %s shows %s", async (accepted, configured, heading) => {
    core.accepted = accepted;
    if (configured) core.profile = { churchName: "X", defaultLanguage: "English" } as ChurchProfile;
    render(<AppRoot />);
    expect((await screen.findByRole("heading", { name: heading })).tagName).toBe("H1");
  });

  it("shows the setup screen with the error when the decision fails", async () => {
    core.failures.has_accepted_legal_terms = "database is locked";
    render(<AppRoot />);
    await screen.findByText("database is locked");
    expect(screen.getByText("Set up Pennaroy")).toBeTruthy();
  });
});

describe("legal terms", () => {
  it("accepts in Spanish with the terms version and moves on to setup", async () => {
    render(<AppRoot />);
    await screen.findByText("Antes de usar Pennaroy");
    const accept = screen.getByRole("button", { name: "Aceptar y continuar" }) as HTMLButtonElement;
    expect(accept.disabled).toBe(true);
    expect(screen.getByText(/Versión de condiciones: 2026-05-22\.1/)).toBeTruthy();
    fireEvent.click(document.querySelector('[name="legalAccepted"]')!);
    expect(accept.disabled).toBe(false);
    fireEvent.click(accept);
    await screen.findByText("Set up Pennaroy");
    expect(sent("accept_legal_terms")[0].args).toEqual({
      input: { termsVersion: "2026-05-22.1", language: "Spanish", accepted: true },
    });
  });

  it("switches the screen to English", async () => {
    render(<AppRoot />);
    await screen.findByText("Antes de usar Pennaroy");
    setField("legalLanguage", "English");
    expect(screen.getByText("Before using Pennaroy")).toBeTruthy();
    expect(screen.getByText(/If you do not agree with these terms, do not use the application with real data\./)).toBeTruthy();
  });

  it("shows the core's refusal and the decline detail in the chosen language", async () => {
    core.failures.accept_legal_terms = "Legal terms version does not match this application version.";
    core.failures.quit_app = "cannot quit";
    render(<AppRoot />);
    await screen.findByText("Antes de usar Pennaroy");
    fireEvent.click(document.querySelector('[name="legalAccepted"]')!);
    fireEvent.click(screen.getByRole("button", { name: "Aceptar y continuar" }));
    await screen.findByText("Legal terms version does not match this application version.");
    fireEvent.click(screen.getByRole("button", { name: "No aceptar y cerrar" }));
    await screen.findByText(
      "No se puede continuar sin aceptar las condiciones. Cierra la aplicación para salir. Detalle: cannot quit",
    );
    expect(sent("quit_app")[0].args).toEqual({});
  });
});

describe("setup", () => {
  it.each([
    [{ churchName: "   " }, "Church name and address are required."],
    [{ address: "" }, "Church name and address are required."],
    [{ city: " " }, "City, state, and ZIP code are required."],
    [{ zipCode: "" }, "City, state, and ZIP code are required."],
    [{ fullName: "" }, "Full name and username are required."],
    [{ username: "  " }, "Full name and username are required."],
    [{ password: "seven77", confirmPassword: "seven77" }, "Password must be at least 8 characters."],
    [{ password: "       ", confirmPassword: "       " }, "Password must be at least 8 characters."],
    [{ confirmPassword: "secreto124" }, "Passwords do not match."],
    [{ churchName: "", password: "short" }, "Church name and address are required."],
  ])("refuses %j with an English message in a Spanish form, sending nothing", async (change, message) => {
    await reachSetup("Spanish");
    expect(screen.getByText("Configurar Pennaroy")).toBeTruthy();
    fillSetup({ ...goodSetup, ...change });
    fireEvent.click(screen.getByRole("button", { name: "Crear y continuar" }));
    expect((await screen.findByText(message)).className).toContain("error-message");
    expect(sent("create_initial_setup")).toHaveLength(0);
  });

  it("sends the form as typed without the confirmation, then opens sign-in with the key dialog", async () => {
    await reachSetup("Spanish");
    fillSetup(goodSetup);
    fireEvent.click(screen.getByRole("button", { name: "Crear y continuar" }));
    const dialog = await screen.findByRole("dialog", { name: "Clave de recuperación" });
    const input = sent("create_initial_setup")[0].args.input as Record<string, string>;
    expect(Object.keys(input)).toEqual([
      "churchName",
      "address",
      "city",
      "state",
      "zipCode",
      "phone",
      "email",
      "defaultLanguage",
      "dateFormat",
      "logoPath",
      "fullName",
      "username",
      "password",
    ]);
    expect(input.churchName).toBe("  Iglesia Central ");
    expect(input.username).toBe("  ana ");
    expect(input.logoPath).toBe("");
    expect(within(dialog).getByText("ABCD-EFGH-JKLM-NPQR-STUV").className).toBe("recovery-key-display");
    expect(within(dialog).getByText(/Guarda esta clave ahora\./)).toBeTruthy();
    expect(within(dialog).getByText(/No podemos mostrar esta clave otra vez/).className).toBe("error-message");
    // The sign-in screen under it is in the church's language, with the trimmed user name.
    expect(screen.getByRole("heading", { name: "Iniciar sesión" })).toBeTruthy();
    expect(screen.getByText("Iglesia Central").className).toBe("eyebrow");
    expect((document.getElementById("login-username") as HTMLInputElement).value).toBe("ana");
    await waitFor(() => expect(sent("list_monthly_close_statuses")[0]?.args).toEqual({ sessionToken: "token-1" }));
    expect(sent("get_storage_locations")[0].args).toEqual({ sessionToken: "token-1" });

    fireEvent.click(within(dialog).getByRole("button", { name: "Ya la guardé" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("recovery-key dialog copy", () => {
  async function openDialog() {
    await reachSetup("English");
    fillSetup(goodSetup);
    fireEvent.click(screen.getByRole("button", { name: "Create and continue" }));
    return screen.findByRole("dialog", { name: "Recovery key" });
  }

  it("turns the label to Copied after a successful copy", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const dialog = await openDialog();
    fireEvent.click(within(dialog).getByRole("button", { name: "Copy key" }));
    await within(dialog).findByRole("button", { name: "Copied" });
    expect(writeText).toHaveBeenCalledWith("ABCD-EFGH-JKLM-NPQR-STUV");
    vi.unstubAllGlobals();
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
    vi.unstubAllGlobals();
  });
});

describe("sign-in, frame and sign-out", () => {
  it("keeps both fields after a refused sign-in", async () => {
    core.accepted = true;
    core.profile = { churchName: "Grace Chapel", defaultLanguage: "English" } as ChurchProfile;
    core.users.set("sam", { password: "password1", role: "Admin", fullName: "Sam" });
    render(<AppRoot />);
    await screen.findByRole("heading", { name: "Sign in" });
    expect(screen.getByText("Pennaroy").className).toBe("eyebrow");
    loginField("login-username", " sam");
    loginField("login-password", "wrong ");
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    await screen.findByText("Invalid username or password.");
    expect(sent("login")[0].args).toEqual({ input: { username: " sam", password: "wrong " } });
    expect((document.getElementById("login-username") as HTMLInputElement).value).toBe(" sam");
    expect((document.getElementById("login-password") as HTMLInputElement).value).toBe("wrong ");
  });

  it.each([
    ["Admin", 17, "Admin"],
    ["Treasurer", 15, "Treasurer"],
    ["Viewer", 7, "Viewer"],
    ["Auditor", 17, "Auditor"],
  ])("draws the frame of a %s", async (role, count, pill) => {
    await reachSignedIn(role);
    const sidebar = screen.getByRole("complementary", { name: "Main navigation" });
    expect(within(sidebar).getAllByRole("button")).toHaveLength(count);
    expect(within(sidebar).getByRole("button", { name: "Dashboard" }).className).toBe("nav-item active");
    expect(document.querySelector(".user-pill")!.textContent).toBe(pill);
    expect(document.querySelector(".topbar .eyebrow")!.textContent).toBe("Grace Chapel");
    expect(document.querySelector(".topbar h1")!.textContent).toBe("Dashboard");
    // Only an Admin gets a page for Settings; an unknown role sees the button and no page.
    if (role === "Admin" || role === "Auditor") {
      fireEvent.click(within(sidebar).getByRole("button", { name: "Settings" }));
      expect(document.querySelector(".topbar h1")!.textContent).toBe("Settings");
      expect(document.querySelector(".workspace .page-panel") !== null).toBe(role === "Admin");
    }
  });

  it("signs out to a sign-in screen that keeps the church name and language", async () => {
    core.accepted = true;
    core.profile = { churchName: "Iglesia Central", defaultLanguage: "Spanish", dateFormat: "Auto" } as ChurchProfile;
    core.users.set("ana", { password: "password1", role: "Admin", fullName: "Ana" });
    render(<AppRoot />);
    // No profile is held before the first sign-in of a run, so the screen is English.
    await screen.findByRole("heading", { name: "Sign in" });
    loginField("login-username", "ana");
    loginField("login-password", "password1");
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    await screen.findByRole("button", { name: "Cerrar sesión" });
    expect(document.querySelector(".user-pill")!.textContent).toBe("Administrador");
    expect(document.querySelector(".topbar h1")!.textContent).toBe("Panel principal");
    fireEvent.click(screen.getByRole("button", { name: "Configuración" }));
    fireEvent.click(screen.getByRole("button", { name: "Cerrar sesión" }));
    await screen.findByRole("heading", { name: "Iniciar sesión" });
    expect(screen.getByText("Iglesia Central").className).toBe("eyebrow");
    expect((document.getElementById("login-username") as HTMLInputElement).value).toBe("");
    expect((document.getElementById("login-password") as HTMLInputElement).value).toBe("");
    expect(sent("logout")[0].args).toEqual({ sessionToken: "token-1" });
    // Signing in again lands on the dashboard, not on the last section.
    loginField("login-username", "ana");
    loginField("login-password", "password1");
    fireEvent.click(screen.getByRole("button", { name: "Iniciar sesión" }));
    await screen.findByRole("button", { name: "Cerrar sesión" });
    expect(document.querySelector(".topbar h1")!.textContent).toBe("Panel principal");
  });

  it("signs out even when the core cannot end the session", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    core.failures.logout = "poisoned lock: another task failed inside";
    await reachSignedIn();
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    await screen.findByRole("heading", { name: "Sign in" });
    expect(warn).toHaveBeenCalledWith(
      "Could not invalidate backend session during logout.",
      "poisoned lock: another task failed inside",
    );
  });

  it("clears the summaries' year choice only through the topbar, keeping the month", async () => {
    await reachSignedIn();
    const select = document.querySelector('[name="topbarYear"]') as HTMLSelectElement;
    const years = [...select.options].map((o) => Number(o.value));
    expect(years).toHaveLength(3);
    fireEvent.change(select, { target: { value: String(years[2]) } });
    expect(select.value).toBe(String(years[2]));
    fireEvent.click(screen.getByRole("button", { name: "Monthly Close" }));
    expect((document.querySelector('[name="topbarYear"]') as HTMLSelectElement).value).toBe(String(years[2]));
  });
});

describe("password recovery", () => {
  async function openRecovery(language: "English" | "Spanish") {
    core.accepted = true;
    core.profile = { churchName: "C", defaultLanguage: language } as ChurchProfile;
    core.users.set("ana", { password: "password1", role: "Admin", fullName: "Ana" });
    core.users.set("sam", { password: "password1", role: "Viewer", fullName: "Sam" });
    render(<AppRoot />);
    await screen.findByRole("heading", { name: "Sign in" });
    if (language === "Spanish") {
      // The language comes from a held profile: sign in and out once.
      loginField("login-username", "sam");
      loginField("login-password", "password1");
      fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
      fireEvent.click(await screen.findByRole("button", { name: "Cerrar sesión" }));
      await screen.findByRole("heading", { name: "Iniciar sesión" });
    }
  }

  const fill = (form: Record<string, string>) => {
    loginField("recovery-username", form.username ?? "");
    loginField("recovery-key", form.recoveryKey ?? "");
    loginField("recovery-new-password", form.newPassword ?? "");
    loginField("recovery-confirm-password", form.confirmPassword ?? "");
  };

  const good = { username: " ana ", recoveryKey: "ABCD-EFGH-JKLM-NPQR-STUV", newPassword: "nuevaClave1", confirmPassword: "nuevaClave1" };

  it.each([
    ["English", { username: "  " }, "Enter the username."],
    ["English", { recoveryKey: " " }, "Enter the recovery key."],
    ["English", { newPassword: "1234567", confirmPassword: "1234567" }, "New password must be at least 8 characters."],
    ["English", { confirmPassword: "other-one" }, "New password and confirmation do not match."],
    ["Spanish", { username: "" }, "Escribe el usuario."],
    ["Spanish", { recoveryKey: "" }, "Escribe la clave de recuperación."],
    ["Spanish", { newPassword: "short", confirmPassword: "short" }, "La nueva contraseña debe tener al menos 8 caracteres."],
    ["Spanish", { confirmPassword: "x" }, "La nueva contraseña y la confirmación no coinciden."],
  ])("in %s refuses %j before sending", async (language, change, message) => {
    await openRecovery(language as "English" | "Spanish");
    fill({ ...good, ...change });
    fireEvent.submit(document.getElementById("recovery-form")!);
    await screen.findByText(message);
    expect(sent("reset_password_with_recovery")).toHaveLength(0);
  });

  it("counts a password in UTF-16 units, as the web view does", async () => {
    await openRecovery("English");
    const astral = "😀😀😀😀";
    fill({ ...good, newPassword: astral, confirmPassword: astral });
    fireEvent.submit(document.getElementById("recovery-form")!);
    await waitFor(() => expect(sent("reset_password_with_recovery")).toHaveLength(1));
  });

  it.each([
    ["English", "Password reset successfully. Save the new recovery key now.", "New recovery key"],
    ["Spanish", "Contraseña restablecida. Guarda la nueva clave de recuperación.", "Nueva clave de recuperación"],
  ])("in %s resets, fills the user name and shows the new key", async (language, message, title) => {
    await openRecovery(language as "English" | "Spanish");
    fill({ ...good, recoveryKey: "ABCD-EFGH-JKLM-NPQR-STUV" });
    fireEvent.submit(document.getElementById("recovery-form")!);
    const dialog = await screen.findByRole("dialog", { name: title });
    expect(within(dialog).getByText("NEWK-EY22-3456-789A-BCDE")).toBeTruthy();
    expect(screen.getByText(message).className).toBe("success-message");
    expect(sent("reset_password_with_recovery")[0].args).toEqual({
      input: { username: " ana ", recoveryKey: "ABCD-EFGH-JKLM-NPQR-STUV", newPassword: "nuevaClave1" },
    });
    expect((document.getElementById("login-username") as HTMLInputElement).value).toBe("ana");
    expect((document.getElementById("recovery-username") as HTMLInputElement).value).toBe("");
    expect((document.getElementById("recovery-key") as HTMLInputElement).value).toBe("");
  });

  it("shows the core's refusal as received", async () => {
    await openRecovery("Spanish");
    fill({ ...good, recoveryKey: "wrong" });
    fireEvent.submit(document.getElementById("recovery-form")!);
    await screen.findByText("Recovery key is incorrect.");
  });
});
