import { afterEach, describe, expect, it, vi } from "vitest";

// The bridge, held open so a test decides when each call answers.
const pending: { cmd: string; args: unknown; resolve: (v: unknown) => void; reject: (e: unknown) => void }[] = [];
vi.mock("../../invoke", () => ({
  invoke: (cmd: string, args: unknown) =>
    new Promise((resolve, reject) => pending.push({ cmd, args, resolve, reject })),
}));

const { createAppStore } = await import("../index");
const { run } = await import("../run");
const settle = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => {
  pending.length = 0;
});

function submitLogin(store: ReturnType<typeof createAppStore>, action = "login-submit") {
  return run(store, {
    action,
    emptiesForm: "loginData",
    clear: ["loginError", "recoveryMessage"],
    check: (state) => (state.loginData.username === "nobody" ? "Enter the username." : ""),
    command: "login",
    args: (state) => ({ input: state.loginData }),
    error: "loginError",
    success: (snapshot) => ({ sessionToken: snapshot.sessionToken }),
  });
}

describe("the page command helper", () => {
  it("clears the form's texts, sends, and applies the answer", async () => {
    const store = createAppStore();
    store.patch({ loginError: "old", recoveryMessage: "old", loginData: { username: "ana", password: "pw" } });
    const done = submitLogin(store);
    expect(store.get().loginError).toBe("");
    expect(store.get().recoveryMessage).toBe("");
    expect(pending.map((p) => [p.cmd, p.args])).toEqual([["login", { input: { username: "ana", password: "pw" } }]]);
    pending[0].resolve({ sessionToken: "t-1" });
    expect(await done).toBe(true);
    expect(store.get().sessionToken).toBe("t-1");
  });

  it("shows a failed check in the error line and sends nothing", async () => {
    const store = createAppStore();
    store.patch({ loginData: { username: "nobody", password: "" } });
    await submitLogin(store);
    expect(store.get().loginError).toBe("Enter the username.");
    expect(pending).toHaveLength(0);
  });

  it("shows the same failed check again as a new alert, so that it is announced again", async () => {
    const { render, cleanup } = await import("@testing-library/react");
    const { createElement, useSyncExternalStore } = await import("react");
    const { ErrorLine } = await import("../../kit/fields");
    const store = createAppStore();
    store.patch({ loginData: { username: "nobody", password: "" } });
    function Line() {
      const state = useSyncExternalStore(store.subscribe, store.get);
      return createElement(ErrorLine, { text: state.loginError });
    }
    const view = render(createElement(Line));
    const alerts: Element[] = [];
    new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) alerts.push(node as Element);
    }).observe(view.container, { childList: true });
    await submitLogin(store);
    await settle();
    await submitLogin(store);
    await settle();
    expect(alerts.map((node) => [node.getAttribute("role"), node.textContent])).toEqual([
      ["alert", "Enter the username."],
      ["alert", "Enter the username."],
    ]);
    expect(view.container.querySelectorAll('[role="alert"]')).toHaveLength(1);
    cleanup();
  });

  it("shows a refusal as received, or as the page translates it", async () => {
    const store = createAppStore();
    const done = submitLogin(store);
    pending[0].reject("Invalid username or password.");
    await done;
    expect(store.get().loginError).toBe("Invalid username or password.");

    const translated = run(store, {
      action: "t",
      command: "logout",
      args: () => ({ sessionToken: "x" }),
      error: "transferError",
      errorText: (text) => (text === "Amount must be greater than zero." ? "El monto debe ser mayor que cero." : text),
    });
    pending[1].reject("Amount must be greater than zero.");
    await translated;
    expect(store.get().transferError).toBe("El monto debe ser mayor que cero.");
  });

  it("ignores a second activation of the same action while its call runs, not other actions", async () => {
    const store = createAppStore();
    const first = submitLogin(store);
    const second = submitLogin(store);
    expect(await second).toBe(false);
    expect(pending).toHaveLength(1);

    // Another control works meanwhile.
    const other = submitLogin(store, "recovery-submit");
    expect(pending).toHaveLength(2);

    pending[0].resolve({ sessionToken: "t-1" });
    await first;
    pending[1].resolve({ sessionToken: "t-2" });
    await other;
  });

  it("ignores the second click of a double click that comes just after a save emptied its form", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      const at = (ms: number) => vi.setSystemTime(new Date(Date.UTC(2026, 2, 1, 12, 0, 0, ms)));
      at(0);
      const store = createAppStore();
      // A save that empties its form, whose own check refuses the empty form.
      const save = () =>
        run(store, {
          action: "save",
          emptiesForm: "loginData",
          check: (state) => (state.loginData.username === "" ? "Enter the username." : ""),
          command: "login",
          args: (state) => ({ input: state.loginData }),
          error: "loginError",
          success: () => ({ loginData: { username: "", password: "" } }),
        });
      store.patch({ loginData: { username: "ana", password: "pw" } });
      const first = save();
      pending[0].resolve({ sessionToken: "t-1" });
      expect(await first).toBe(true);
      // The second click, just after: no check of the emptied form, nothing sent.
      at(499);
      expect(await save()).toBe(false);
      expect(store.get().loginError).toBe("");
      expect(pending).toHaveLength(1);
      // Another action is not held back meanwhile.
      void submitLogin(store, "other");
      expect(pending).toHaveLength(2);
      // Half a second on, the same click is a new save, and checks the form.
      at(500);
      expect(await save()).toBe(true);
      expect(store.get().loginError).toBe("Enter the username.");
      // A form changed since the save is a new save at once, however quick.
      store.patch({ loginData: { username: "ana", password: "pw" } });
      const third = save();
      pending[2].resolve({ sessionToken: "t-3" });
      await third;
      at(600);
      store.patch({ loginData: { username: "teo", password: "pw" } });
      void save();
      expect(pending).toHaveLength(4);
    } finally {
      vi.useRealTimers();
    }
  });

  it("holds nothing back after a failed check", async () => {
    const store = createAppStore();
    store.patch({ loginData: { username: "nobody", password: "" } });
    expect(await submitLogin(store)).toBe(true);
    expect(store.get().loginError).toBe("Enter the username.");
    store.patch({ loginData: { username: "ana", password: "pw" } });
    void submitLogin(store);
    expect(pending).toHaveLength(1);
  });

  it("frees the action when its handler fails", async () => {
    const store = createAppStore();
    const failing = run(store, {
      action: "login-submit",
      command: "login",
      args: () => ({ input: { username: "a", password: "b" } }),
      error: "loginError",
      success: () => {
        throw "is_configured failed";
      },
    });
    pending[0].resolve({ sessionToken: "t" });
    await failing;
    expect(store.get().loginError).toBe("is_configured failed");
    expect(store.isRunning("login-submit")).toBe(false);
    await settle();
  });

  it("builds the arguments from the state as it is when sent, not as drawn", async () => {
    const store = createAppStore();
    const drawn = store.get();
    store.patch({ loginData: { username: "typed-after-draw", password: "x" } });
    void submitLogin(store);
    expect(drawn.loginData.username).toBe("");
    expect((pending[0].args as { input: { username: string } }).input.username).toBe("typed-after-draw");
  });
});

const { setListsReload } = await import("../run");
const { coreTexts } = await import("../../ground/coreTexts");
const { initialAppState } = await import("../index");

describe("a change the core saved but could not answer with its lists", () => {
  const savedAnswer = (reason: string) => ({ [coreTexts.savedNotRefreshed]: reason });

  function saveDonor(store: ReturnType<typeof createAppStore>, success: (answer: unknown) => void) {
    return run(store, {
      action: "donor-submit",
      emptiesForm: "newDonor",
      clear: ["donorError"],
      command: "logout",
      args: (state) => ({ sessionToken: state.newDonor.name }),
      error: "donorError",
      success: (answer) => {
        success(answer);
        return { donors: [] };
      },
    });
  }

  it.each([
    ["English", "The change was saved, but the page could not be refreshed to show it. Do not enter it again. Reason: database or disk is full"],
    ["Spanish", "El cambio se guardó, pero la página no se pudo actualizar para mostrarlo. No lo vuelva a ingresar. Motivo: database or disk is full"],
  ] as const)("is kept as a save in %s: the form emptied, the warning shown, the lists reloaded, a repeat held", async (language, warning) => {
    const reloads: unknown[] = [];
    setListsReload(async (store) => {
      reloads.push(store);
    });
    try {
      const store = createAppStore();
      const profile = { ...initialAppState().setupData, defaultLanguage: language };
      store.patch({
        churchProfile: profile as unknown as ReturnType<typeof store.get>["churchProfile"],
        newDonor: { ...store.get().newDonor, name: "Rosa", email: "rosa@example.org" },
      });
      const applied: unknown[] = [];
      const first = saveDonor(store, (answer) => applied.push(answer));
      pending[0].resolve(savedAnswer("database or disk is full"));
      expect(await first).toBe(true);
      expect(applied).toEqual([]);
      expect(store.get().newDonor).toEqual(initialAppState().newDonor);
      expect(store.get().donorError).toBe(warning);
      expect(reloads).toEqual([store]);
      // Save clicked again on the emptied form sends nothing.
      expect(await saveDonor(store, (answer) => applied.push(answer))).toBe(false);
      expect(pending).toHaveLength(1);
    } finally {
      setListsReload(async () => {});
    }
  });

  it("is not taken for a usual answer or a refusal, which reload nothing", async () => {
    let reloads = 0;
    setListsReload(async () => {
      reloads += 1;
    });
    try {
      const store = createAppStore();
      store.patch({ newDonor: { ...store.get().newDonor, name: "Rosa" } });
      const refused = saveDonor(store, () => {});
      pending[0].reject("database or disk is full");
      await refused;
      expect(store.get().donorError).toBe("database or disk is full");
      expect(store.get().newDonor.name).toBe("Rosa");

      // A record answer that happens to be an object, and a list.
      const applied: unknown[] = [];
      const saved = saveDonor(store, (answer) => applied.push(answer));
      pending[1].resolve({ id: 3, name: "Rosa" });
      await saved;
      store.patch({ newDonor: { ...store.get().newDonor, name: "Ben" } });
      const listed = saveDonor(store, (answer) => applied.push(answer));
      pending[2].resolve([{ id: 4 }]);
      await listed;
      expect(applied).toEqual([{ id: 3, name: "Rosa" }, [{ id: 4 }]]);
      expect(reloads).toBe(0);
    } finally {
      setListsReload(async () => {});
    }
  });
});
