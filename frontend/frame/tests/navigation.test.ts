import { describe, expect, it } from "vitest";
import { currentYear } from "../../ground/constants";
import { roleLabel, sharedLabel, sharedLabels } from "../../ground/labels";
import { logoImageUrl } from "../../ground/logo";
import { canEditRole, isAdminRole, isInYear, uiLanguageOf, yearOptions } from "../../ground/navigation";
import { navigationSections, sectionLabel, sectionLabels, sectionsForRole } from "../../pages/registry";
import { closedMonthKeys, isDateInClosedMonth } from "../../ground/periods";
import type { ChurchProfile } from "../../ground/types";
import { addedSections, fixedSections, sidebarFor } from "../../testing/addedSections";

const viewerSections = [
  "Dashboard",
  "Monthly Close",
  "Annual Close",
  "Reports",
  "Audit Log",
  "Annual Statements",
  "Help",
];

const treasurerSections = fixedSections.filter((s) => s !== "Backup" && s !== "Settings");

// The program's sections for each role, exactly; a page added since is listed
// where the registry put it, for the roles its audience names.
describe("roles", () => {
  it("lists the program's own sections in the sidebar's order", () => {
    expect(navigationSections.filter((s) => fixedSections.includes(s))).toEqual(fixedSections);
  });

  it.each([
    ["Admin", sidebarFor("Admin", fixedSections), true, true],
    ["Treasurer", sidebarFor("Treasurer", treasurerSections), true, false],
    ["Viewer", sidebarFor("Viewer", viewerSections), false, false],
    ["admin", [...navigationSections], false, false],
    ["Auditor", [...navigationSections], false, false],
    ["", [...navigationSections], false, false],
    [undefined, [...navigationSections], false, false],
  ])("%j sees its sections, edits %s, administers %s", (role, sections, canEdit, isAdmin) => {
    expect(sectionsForRole(role)).toEqual(sections);
    expect(canEditRole(role)).toBe(canEdit);
    expect(isAdminRole(role)).toBe(isAdmin);
  });

  it("does not hand out its own list to be changed", () => {
    sectionsForRole("Admin").pop();
    expect(sectionsForRole("Admin")).toHaveLength(17 + addedSections().length);
  });
});

describe("labels", () => {
  it("has the 32 shared keys", () => {
    expect(Object.keys(sharedLabels.English)).toHaveLength(32);
  });

  it("names every section in both languages", () => {
    for (const section of navigationSections) {
      expect(sectionLabels.English[section]).toBe(section);
      expect(sectionLabels.Spanish[section]).toBeTruthy();
    }
    expect(sectionLabel("Weekly Batches", "Spanish")).toBe("Cierre semanal");
    expect(sectionLabel("Audit Log", "Spanish")).toBe("Auditoría");
    expect(sectionLabel("Somewhere", "Spanish")).toBe("Somewhere");
    expect(sectionLabel("toString", "English")).toBe("toString");
  });

  it("reads a shared label in the language", () => {
    expect(sharedLabel("Spanish", "signOut")).toBe("Cerrar sesión");
    expect(sharedLabel("English", "signOut")).toBe("Sign out");
  });

  it.each([
    ["Admin", "Spanish", "Administrador"],
    ["Treasurer", "Spanish", "Tesorero"],
    ["Viewer", "Spanish", "Solo lectura"],
    ["Auditor", "Spanish", "Auditor"],
    ["Admin", "English", "Admin"],
    ["Viewer", "English", "Viewer"],
  ] as const)("roleLabel(%s, %s) is %s", (role, language, expected) => {
    expect(roleLabel(role, language)).toBe(expected);
  });

  it("takes the interface language from the profile", () => {
    const profile = (defaultLanguage: string) => ({ defaultLanguage }) as ChurchProfile;
    expect(uiLanguageOf(null)).toBe("English");
    expect(uiLanguageOf(profile("Spanish"))).toBe("Spanish");
    expect(uiLanguageOf(profile("spanish"))).toBe("English");
    expect(uiLanguageOf(profile("English"))).toBe("English");
  });
});

describe("years", () => {
  it.each([
    [2024, 2024, [2025, 2024, 2023]],
    [2025, 2024, [2025, 2024, 2023]],
    [2023, 2024, [2025, 2024, 2023]],
    [2019, 2024, [2025, 2024, 2023, 2019]],
    [2030, 2024, [2030, 2025, 2024, 2023]],
  ])("yearOptions(%s, %s)", (year, reference, expected) => {
    expect(yearOptions(year, reference)).toEqual(expected);
  });

  it("takes this year as the reference by default", () => {
    expect(yearOptions(currentYear)).toEqual([currentYear + 1, currentYear, currentYear - 1]);
    expect(yearOptions(currentYear - 5)).toHaveLength(4);
  });

  it.each([
    ["2024-01-01", 2024, true],
    ["2024-12-31", "2024", true],
    ["20245-01-01", 2024, false],
    ["2023-12-31", 2024, false],
    ["", 2024, false],
  ])("isInYear(%j, %s) is %s", (date, year, expected) => {
    expect(isInYear({ date }, year)).toBe(expected);
  });
});

describe("closed months", () => {
  const keys = closedMonthKeys([
    { year: 2024, month: 3, status: "closed" },
    { year: 2024, month: 4, status: "Closed" },
    { year: 2024, month: 5, status: "reopened" },
    { year: 2024, month: 11, status: "CLOSED" },
  ]);

  it.each([
    ["2024-03-15", true],
    ["2024-04-01", true],
    ["2024-05-01", false],
    ["2024-11-30", true],
    ["2024-03", false],
    ["2024-3-15", false],
    ["", false],
    ["x2024-03-15", false],
  ])("%j is in a closed month: %s", (date, expected) => {
    expect(isDateInClosedMonth(keys, date)).toBe(expected);
  });
});

describe("logoImageUrl", () => {
  it.each([
    ["", ""],
    ["   ", ""],
    ["C:\\logos\\church-logo-1.png", "/logos/church-logo-1.png"],
    ["/home/u/.local/share/app/logos/church-logo-1716400000.png", "/logos/church-logo-1716400000.png"],
    [" /home/u/logo.png ", "/logos/logo.png"],
    ["file:///home/u/logos/a b#1.svg", "/logos/a%20b%231.svg"],
    ["church-logo-7.webp", "/logos/church-logo-7.webp"],
    ["/home/u/logos/", ""],
    ["https://example.org/logo.png", "https://example.org/logo.png"],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
  ])("%j gives %j", (path, url) => {
    expect(logoImageUrl(path)).toBe(url);
  });
});
