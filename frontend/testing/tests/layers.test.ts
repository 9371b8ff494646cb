// The front end's layers (layers.txt) hold for every source file, and the
// check refuses what it should.
import { describe, expect, it } from "vitest";
import layersText from "../../layers.txt?raw";
import { checkLayers, joinPath, parseLayers } from "../layers";

const modules = import.meta.glob(["../../**/*.{ts,tsx}", "!../../node_modules/**", "!../../dist/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});

// Paths relative to frontend/ (the glob names them relative to this folder).
const sources = new Map(Object.entries(modules).map(([path, text]) => [joinPath("testing/tests", path), text as string]));

describe("front-end layers", () => {
  it("hold for every file, with only the known exceptions", () => {
    expect(sources.size).toBeGreaterThan(100);
    expect(checkLayers(parseLayers(layersText), sources)).toEqual({ unplaced: [], upward: [], gone: [] });
  });

  it("refuse an import into a later layer, a file of no layer and a known exception that is gone", () => {
    const layers = parseLayers(`
      ground: base/
      kit: kit/
      pages: pages/
      known: kit/old.ts -> pages/old.ts
    `);
    const fixture = new Map([
      ["base/money.ts", 'import { Button } from "../kit/Button";'],
      ["kit/Button.tsx", 'import { cents } from "../base/money";\nimport "./button.css";'],
      ["pages/home/Home.tsx", 'import { Button } from "../../kit/Button";\nimport { other } from "../away/Away";'],
      ["pages/away/Away.tsx", '// import { x } from "../../stray/x";\nexport const other = () => import("../../kit/Button");'],
      ["pages/home/tests/Home.test.tsx", 'import { x } from "../../../stray/x";'],
      ["stray/x.ts", "export const x = 1;"],
    ]);
    expect(checkLayers(layers, fixture)).toEqual({
      unplaced: ["stray/x.ts"],
      upward: ["base/money.ts -> kit/Button.tsx (ground -> kit)"],
      gone: ["kit/old.ts -> pages/old.ts"],
    });
  });
});
