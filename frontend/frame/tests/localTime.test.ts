// Stamps and default dates read in a fixed zone west of Greenwich, where the UTC day
// runs ahead of the local one every evening.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

// Node reads the zone again whenever TZ is set.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const zoneBefore = env.TZ;
beforeAll(() => {
  env.TZ = "America/Chicago";
});
afterAll(() => {
  vi.useRealTimers();
  if (zoneBefore === undefined) delete env.TZ;
  else env.TZ = zoneBefore;
});

describe("the core's stamps, written in UTC, shown in local time", () => {
  it("is in the zone the tests need", () => {
    expect(new Date(Date.UTC(2026, 11, 15, 3, 57)).getHours()).toBe(21);
  });

  it.each([
    // A year closed at 21:57 on 14 December in Chicago is stored as the next day's 03:57.
    ["2026-12-15 03:57:00", "Auto", "English", "12/14/2026", "09:57", "PM"],
    ["2026-12-15 03:57:00", "Auto", "Spanish", "14/12/2026", "09:57", "p.m."],
    ["2026-12-15 03:57:00", "YYYY-MM-DD", "English", "2026-12-14", "09:57", "PM"],
    // Across the new year, and in summer time (UTC-5).
    ["2027-01-01 02:30:00", "Auto", "English", "12/31/2026", "08:30", "PM"],
    ["2026-07-01 12:00:00", "Auto", "English", "07/01/2026", "07:00", "AM"],
    ["2026-07-01T12:00:00", "Auto", "English", "07/01/2026", "07:00", "AM"],
    ["2026-07-01T12:00:00Z", "Auto", "English", "07/01/2026", "07:00", "AM"],
    ["2026-07-01T14:00:00+02:00", "Auto", "English", "07/01/2026", "07:00", "AM"],
  ])("%s in %s, %s shows %s %s %s", async (stamp, format, language, day, clock, suffix) => {
    const { formatDateTime } = await import("../../ground/dates");
    const shown = formatDateTime(stamp, format, language);
    expect(shown.startsWith(`${day} `)).toBe(true);
    expect(shown.slice(day.length + 1)).toMatch(new RegExp(`^${clock}[\\s\\u202f]*${suffix.replace(/\./g, "\\.?\\s?")}$`));
  });

  it("keeps a bare date on its own day", async () => {
    const { formatDateTime } = await import("../../ground/dates");
    expect(formatDateTime("2026-12-15", "YYYY-MM-DD").startsWith("2026-12-15 ")).toBe(true);
  });

  it("writes the audit log's CSV stamps in local time too", async () => {
    const { auditLogCsvText } = await import("../../csv/auditLog");
    const entry = {
      id: 1, createdAt: "2026-12-01 05:00:00", action: "create", entityType: "fund", entityId: 3,
      summary: "Created fund", beforeJson: "", afterJson: "{}",
    };
    const text = auditLogCsvText([entry as never], "English", "YYYY-MM-DD");
    expect(text.split(/\r?\n/)[1]).toMatch(/^"?2026-11-30 11:00/);
  });
});

describe("a form's default date", () => {
  it("is the local calendar date when the form is emptied, not the UTC one", async () => {
    const { emptyDonationForm, emptyExpenseForm, emptyTransferForm, emptyRemittanceForm, emptyWeeklyBatchForm, localToday } =
      await import("../../ground/constants");
    vi.useFakeTimers({ toFake: ["Date"] });
    // Sunday 28 June 2026, 19:00 in Chicago: already Monday in UTC.
    vi.setSystemTime(new Date(Date.UTC(2026, 5, 29, 0, 0)));
    expect(localToday()).toBe("2026-06-28");
    expect(emptyDonationForm().date).toBe("2026-06-28");
    expect(emptyExpenseForm().date).toBe("2026-06-28");
    expect(emptyTransferForm().date).toBe("2026-06-28");
    expect(emptyRemittanceForm().date).toBe("2026-06-28");
    expect(emptyWeeklyBatchForm()).toMatchObject({ weekStartDate: "2026-06-28", weekEndDate: "2026-06-28" });
    // The next morning an emptied form takes the new day.
    vi.setSystemTime(new Date(Date.UTC(2026, 5, 29, 14, 0)));
    expect(emptyDonationForm().date).toBe("2026-06-29");
    vi.useRealTimers();
  });

  it("is worked out again when the page opens with the form untouched, and kept once changed", async () => {
    const { createAppStore } = await import("../../state");
    const { refreshUntouchedDates } = await import("../../state/freshDates");
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(Date.UTC(2026, 5, 28, 15, 0)));
    const store = createAppStore();
    store.patch({ newExpense: { ...store.get().newExpense, date: "2026-06-20", payee: "Typed" } });
    // Overnight: the untouched forms move to the new day, the typed one keeps its date.
    vi.setSystemTime(new Date(Date.UTC(2026, 5, 29, 15, 0)));
    refreshUntouchedDates(store);
    const state = store.get();
    expect(state.newDonation.date).toBe("2026-06-29");
    expect(state.newTransfer.date).toBe("2026-06-29");
    expect(state.newConferenceRemittance.date).toBe("2026-06-29");
    expect(state.newWeeklyBatch).toMatchObject({ weekStartDate: "2026-06-29", weekEndDate: "2026-06-29" });
    expect(state.newExpense).toMatchObject({ date: "2026-06-20", payee: "Typed" });
    vi.useRealTimers();
  });
});
