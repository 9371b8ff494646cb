import { describe, expect, it } from "vitest";
import type { AnnualDonorStatement, ChurchProfile } from "../../../ground/types";
import { letterGiftSlices, letterOpeningHeight } from "../printedLetter";

const profile: ChurchProfile = {
  churchName: "Grace Chapel",
  address: "12 Elm Street",
  city: "Springfield",
  state: "IL",
  zipCode: "62701",
  phone: "",
  email: "",
  defaultLanguage: "English",
  dateFormat: "Auto",
  logoPath: "",
};

function letter(count: number, fund: (i: number) => string = () => "General"): AnnualDonorStatement {
  return {
    donorId: 1,
    donorName: "Marta Delgado",
    donorEmail: "marta@example.org",
    donorPhone: "555-0142",
    language: "English",
    year: 2025,
    totalCents: 0,
    donations: Array.from({ length: count }, (_, i) => ({
      date: "2025-01-01",
      fund: fund(i),
      amountCents: 100 + i,
      reference: `MD-${i}`,
    })),
  };
}

describe("a donor letter's printed gift tables", () => {
  it("cuts 135 one-line gifts into five page-sized tables, worked out by hand", () => {
    // Opening: letterhead 15 + 26 + 6 + 2 * 15 + 19 = 96, recipient of three lines 55,
    // thanks 40, margin 30: 221. Rows and the header are 15 + 6.34 = 21.34. First page:
    // 720 - 221 - 21.34 = 477.66, 22 rows (469.48). Full pages: 710 - 21.34 = 688.66,
    // 32 rows (682.88). 135 = 22 + 3 * 32 + 17; the last leaves 688.66 - 362.78 = 325.88
    // for the total and footer (21.34 + 10 + 42 = 73.34).
    expect(letterOpeningHeight(letter(1), profile)).toBe(221);
    expect(letterGiftSlices(letter(135), profile).map((slice) => slice.length)).toEqual([22, 32, 32, 32, 17]);
  });

  it("keeps the total under the last of 50 gifts when the second page holds them with it", () => {
    // One contact line: opening 206, first page 720 - 206 - 21.34 = 492.66, 23 rows
    // (490.82). The other 27 take 576.18 of 688.66, leaving 112.48 for the 73.34 of the
    // total and footer. (Rows counted at 22 left 72 after 28 rows, less than the 92 then
    // counted for the total and footer, and the last gift went to a table of its own.)
    const fifty = { ...letter(50, () => "Loose offering (plate)"), donorPhone: "" };
    expect(letterOpeningHeight(fifty, profile)).toBe(206);
    expect(letterGiftSlices(fifty, profile).map((slice) => slice.length)).toEqual([23, 27]);
  });

  it("counts a fund name too long for its column as two lines", () => {
    const long = "Building and Maintenance Fund for the Sanctuary Roof and Steeple"; // 64 characters
    // Every other row takes 15 * 2 + 6.34 = 36.34: 8 pairs of 57.68 fill 461.44 of the
    // first page's 477.66, so of 18 gifts 16 print there (counted as one line each, all
    // 18 would).
    const alternate = (i: number) => (i % 2 === 0 ? long : "General");
    expect(letterGiftSlices(letter(18, alternate), profile).map((slice) => slice.length)).toEqual([16, 2]);
  });

  it("keeps every gift once, in order, and a letter of no gift still has its table", () => {
    const gifts = letter(70).donations;
    expect(letterGiftSlices(letter(70), profile).flat()).toEqual(gifts);
    expect(letterGiftSlices(letter(0), profile)).toEqual([[]]);
  });

  it("leaves more room for a church's long name, contact line and logo", () => {
    const plain = letterOpeningHeight(letter(1), profile);
    const named = letterOpeningHeight(letter(1), { ...profile, churchName: "x".repeat(61), phone: "555-0100" });
    expect(named).toBe(plain + 26 + 15);
    expect(letterOpeningHeight(letter(1), { ...profile, logoPath: "/logo.png" })).toBe(plain);
  });
});
