import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppSnapshot, AuditLogEntry } from "../../../ground/types";
import { createAppStore, type AppStore } from "../../../state";
import { replayCore, type Exchange, type ReplayCore } from "../../../testing/replay";
import recorded from "./auditLog.answers.json";

const answers = recorded as unknown as Record<string, Exchange[]>;
const reply = (cmd: string, index = 0) => answers.log.filter((e) => e.cmd === cmd)[index].reply;
const admin = reply("create_initial_setup").ok as AppSnapshot;
const viewer = reply("login").ok as AppSnapshot;

let core: ReplayCore;
vi.mock("../../../invoke", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args) }));
const { handleJournalVerify, loadAuditLogs } = await import("../handlers");

let store: AppStore;
beforeEach(() => {
  core = replayCore(answers.log);
  store = createAppStore();
  store.patch({ sessionToken: admin.sessionToken, user: admin.user });
});
afterEach(() => expect(core.unrecorded).toEqual([]));

describe("the Audit Log handlers", () => {
  it("replace the rows on a load, and keep them under the error line when a load fails", async () => {
    await loadAuditLogs(store);
    const rows = store.get().auditLogs;
    expect(rows).toEqual(reply("list_audit_logs").ok as AuditLogEntry[]);
    expect(rows?.map((row) => row.summary)).toContain("User created: val (Viewer)");

    core.fail("list_audit_logs", "Session expired. Please sign in again.");
    await loadAuditLogs(store);
    expect(store.get().auditLogs).toBe(rows);
    expect(store.get().auditLogsError).toBe("Session expired. Please sign in again.");
  });

  it("leave the log not loaded, rather than empty, when the first load fails", async () => {
    expect(store.get().auditLogs).toBeNull();
    core.fail("list_audit_logs", "Session expired. Please sign in again.");
    await loadAuditLogs(store);
    expect(store.get().auditLogs).toBeNull();
    expect(store.get().auditLogsError).toBe("Session expired. Please sign in again.");
  });

  it("drop the earlier check result as soon as a new check starts, and store the answer", async () => {
    await handleJournalVerify(store);
    const result = store.get().journalIntegrity;
    expect(result).toMatchObject({ isValid: true, problems: [] });

    core.hold();
    const again = handleJournalVerify(store);
    expect(store.get().journalIntegrity).toBeNull();
    // A second press while the check runs sends nothing more.
    await handleJournalVerify(store);
    await core.release();
    await again;
    expect(core.calls("verify_audit_journal_integrity")).toHaveLength(2);
    expect(store.get().journalIntegrity).toEqual(result);
  });

  it("show the core's refusal of a Viewer's check as received", async () => {
    store.patch({ sessionToken: viewer.sessionToken, user: viewer.user });
    await handleJournalVerify(store);
    expect(store.get().journalIntegrityError).toBe(reply("verify_audit_journal_integrity", 1).error);
    expect(store.get().journalIntegrityError).toMatch(/Admin/);
    expect(store.get().journalIntegrity).toBeNull();
  });
});
