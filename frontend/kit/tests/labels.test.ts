import { describe, expect, it } from "vitest";

// Every label table of every screen and page: the exports of the `labels.ts` files
// that hold an English and a Spanish table.
const modules = import.meta.glob(["../../ground/**/labels.ts", "../../frame/**/labels.ts", "../../kit/**/labels.ts", "../../pages/**/labels.ts"], { eager: true });

type Table = { English: Record<string, unknown>; Spanish: Record<string, unknown> };

function isTable(value: unknown): value is Table {
  if (value === null || typeof value !== "object") return false;
  const t = value as Record<string, unknown>;
  return typeof t.English === "object" && t.English !== null && typeof t.Spanish === "object" && t.Spanish !== null;
}

const tables: [string, Table][] = Object.entries(modules).flatMap(([file, exports]) =>
  Object.entries(exports as Record<string, unknown>)
    .filter(([, value]) => isTable(value))
    .map(([name, value]) => [`${file.replace("../../", "")}: ${name}`, value as Table] as [string, Table]),
);

describe("label tables", () => {
  it("are found in the frame's and the entry screens' label files", () => {
    const names = tables.map(([name]) => name);
    expect(names).toContain("ground/labels.ts: sharedLabels");
    expect(names).toContain("ground/labels.ts: comingNextLabels");
    expect(names).toContain("frame/entry/labels.ts: setupLabels");
  });

  it.each(tables)("%s has the same keys in both languages, none blank", (_name, table) => {
    expect(Object.keys(table.Spanish).sort()).toEqual(Object.keys(table.English).sort());
    for (const language of ["English", "Spanish"] as const) {
      for (const [key, text] of Object.entries(table[language])) {
        expect(typeof text === "string" && text.trim() !== "", `${language}.${key}`).toBe(true);
      }
    }
  });
});
