import { describe, expect, it, vi } from "vitest";

// The bridge answers each list command from this table; a missing one refuses,
// as the core does for a command it lacks or a read that fails again.
const answers: Record<string, unknown> = {};
const asked: string[] = [];
vi.mock("../../invoke", () => ({
  invoke: (cmd: string) => {
    asked.push(cmd);
    return cmd in answers ? Promise.resolve(answers[cmd]) : Promise.reject("database or disk is full");
  },
}));

const { createAppStore } = await import("../../state");
const { addedSnapshotKeys } = await import("../../testing/addedSections");
const { listCommandOf, reloadSessionLists } = await import("../operations");

describe("the lists reloaded after a change saved but not refreshed", () => {
  it("asks each sign-in list's command and the month statuses, keeping a list that fails again", async () => {
    const store = createAppStore();
    store.patch({ sessionToken: "t-1", donors: [{ id: 1 } as never], funds: [{ id: 7 } as never] });
    answers.list_donations = [{ id: 10 }];
    answers.list_weekly_batches = [{ id: 20 }];
    answers.list_monthly_close_statuses = [{ year: 2024, month: 1, status: "closed" }];
    await reloadSessionLists(store);

    expect(store.get().donations).toEqual([{ id: 10 }]);
    expect(store.get().weeklyBatches).toEqual([{ id: 20 }]);
    expect(store.get().monthlyCloseStatuses).toEqual([{ year: 2024, month: 1, status: "closed" }]);
    // Refused again: what is shown stays.
    expect(store.get().donors).toEqual([{ id: 1 }]);
    expect(store.get().funds).toEqual([{ id: 7 }]);
    // The core's list commands, one for each sign-in list but the departments, which have none,
    // and one for each list an added page reads.
    const added = addedSnapshotKeys().map(listCommandOf);
    expect([...asked].sort()).toEqual(
      [
        "list_accounts",
        "list_conference_remittance_batches",
        "list_conference_remittances",
        "list_donations",
        "list_donors",
        "list_expenses",
        "list_funds",
        "list_internal_transfers",
        "list_monthly_close_statuses",
        "list_weekly_batches",
        ...added,
      ].sort(),
    );
  });

  it("asks nothing when signed out", async () => {
    asked.length = 0;
    await reloadSessionLists(createAppStore());
    expect(asked).toEqual([]);
  });
});
