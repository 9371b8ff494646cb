import { describe, expect, it } from "vitest";
import {
  dateFormatHint,
  defaultWeekTitle,
  effectiveDateFormat,
  englishMonthName,
  formatDateTime,
  formatDisplayDate,
  invalidDateMessage,
  isoDateFromParts,
  parseDisplayDate,
} from "../dates";

const allFormats = ["Auto", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD"] as const;
const languages = ["English", "Spanish"] as const;

describe("effectiveDateFormat", () => {
  it.each([
    ["Auto", "English", "MM/DD/YYYY"],
    ["Auto", "Spanish", "DD/MM/YYYY"],
    ["", "Spanish", "DD/MM/YYYY"],
    ["mm/dd/yyyy", "English", "MM/DD/YYYY"],
    ["dd/mm/yyyy", "English", "MM/DD/YYYY"],
    ["MM/DD/YYYY", "Spanish", "MM/DD/YYYY"],
    ["DD/MM/YYYY", "English", "DD/MM/YYYY"],
    ["YYYY-MM-DD", "Spanish", "YYYY-MM-DD"],
  ])("%s in %s is %s", (format, language, expected) => {
    expect(effectiveDateFormat(format, language)).toBe(expected);
  });
});

describe("isoDateFromParts", () => {
  it.each([
    [2024, 2, 29, "2024-02-29"],
    [2023, 2, 29, null],
    [1900, 2, 29, null],
    [2000, 2, 29, "2000-02-29"],
    [2024, 4, 30, "2024-04-30"],
    [2024, 4, 31, null],
    [2024, 12, 31, "2024-12-31"],
    [1900, 1, 1, "1900-01-01"],
    [1899, 12, 31, null],
    [2200, 12, 31, "2200-12-31"],
    [2201, 1, 1, null],
    [2024, 0, 1, null],
    [2024, 13, 1, null],
    [2024, 1, 0, null],
    [2024, 1, 32, null],
    [2024.5, 1, 1, null],
    [2024, 1.5, 1, null],
    [Number.NaN, 1, 1, null],
  ])("(%s, %s, %s) gives %s", (year, month, day, expected) => {
    expect(isoDateFromParts(year, month, day)).toBe(expected);
  });
});

describe("parseDisplayDate", () => {
  it.each(allFormats.flatMap((format) => languages.map((language) => [format, language])))(
    "reads year-first dates the same way in %s / %s",
    (format, language) => {
      expect(parseDisplayDate("2024-2-5", format, language)).toBe("2024-02-05");
      expect(parseDisplayDate("2024/02/05", format, language)).toBe("2024-02-05");
      expect(parseDisplayDate("2024-02/05", format, language)).toBe("2024-02-05");
      expect(parseDisplayDate("2024.2.5", format, language)).toBe("2024-02-05");
      expect(parseDisplayDate("2023-02-29", format, language)).toBeNull();
      expect(parseDisplayDate("1899-12-31", format, language)).toBeNull();
      expect(parseDisplayDate("2201-01-01", format, language)).toBeNull();
      expect(parseDisplayDate("2200-12-31", format, language)).toBe("2200-12-31");
      expect(parseDisplayDate("24-03-05", format, language)).toBeNull();
    },
  );

  it.each([
    ["03/04/2024", "MM/DD/YYYY", "English", "2024-03-04"],
    ["03/04/2024", "MM/DD/YYYY", "Spanish", "2024-03-04"],
    ["03/04/2024", "YYYY-MM-DD", "English", "2024-03-04"],
    ["03/04/2024", "YYYY-MM-DD", "Spanish", "2024-03-04"],
    ["03/04/2024", "DD/MM/YYYY", "English", "2024-04-03"],
    ["03/04/2024", "DD/MM/YYYY", "Spanish", "2024-04-03"],
    ["03/04/2024", "Auto", "Spanish", "2024-04-03"],
    ["03/04/2024", "Auto", "English", "2024-03-04"],
    ["3.4.2024", "MM/DD/YYYY", "English", "2024-03-04"],
    ["3.4.2024", "DD/MM/YYYY", "English", "2024-04-03"],
    ["03 / 04 / 2024", "MM/DD/YYYY", "English", "2024-03-04"],
    ["  03/04/2024\t", "Auto", "Spanish", "2024-04-03"],
    ["3-4/2024", "MM/DD/YYYY", "English", "2024-03-04"],
    ["0 3/0 4/20 24", "MM/DD/YYYY", "English", "2024-03-04"],
    ["12/31/2024", "MM/DD/YYYY", "English", "2024-12-31"],
    ["12/31/2024", "DD/MM/YYYY", "English", null],
    ["31/04/2024", "DD/MM/YYYY", "English", null],
    ["30/04/2024", "DD/MM/YYYY", "English", "2024-04-30"],
    ["29/02/2023", "Auto", "Spanish", null],
    ["29/02/2024", "Auto", "Spanish", "2024-02-29"],
    ["01/01/1899", "Auto", "English", null],
    ["03/04/24", "MM/DD/YYYY", "English", null],
    ["003/04/2024", "MM/DD/YYYY", "English", null],
    ["03/04/02024", "MM/DD/YYYY", "English", null],
    ["2024-02-05T00:00", "YYYY-MM-DD", "English", null],
    ["March 4, 2024", "MM/DD/YYYY", "English", null],
    ["", "Auto", "English", null],
    ["   ", "Auto", "English", null],
  ])("%j in %s / %s gives %s", (text, format, language, expected) => {
    expect(parseDisplayDate(text, format, language)).toBe(expected);
  });
});

describe("formatDisplayDate", () => {
  it.each([
    ["2024-03-05", "Auto", "English", "03/05/2024"],
    ["2024-03-05", "Auto", "Spanish", "05/03/2024"],
    ["2024-03-05", "MM/DD/YYYY", "Spanish", "03/05/2024"],
    ["2024-03-05", "DD/MM/YYYY", "English", "05/03/2024"],
    ["2024-03-05", "YYYY-MM-DD", "Spanish", "2024-03-05"],
    [" 2024-03-05 ", "DD/MM/YYYY", "English", "05/03/2024"],
    [" 2024-03-05 ", "YYYY-MM-DD", "English", "2024-03-05"],
    ["2024-3-5", "Auto", "English", "2024-3-5"],
    ["2024-02-30", "Auto", "English", "2024-02-30"],
    ["1899-12-31", "DD/MM/YYYY", "English", "1899-12-31"],
    [" not a date ", "Auto", "English", " not a date "],
    ["", "Auto", "English", ""],
    ["   ", "Auto", "Spanish", ""],
  ])("%j in %s / %s shows %j", (value, format, language, expected) => {
    expect(formatDisplayDate(value, format, language)).toBe(expected);
  });

  it("reads back what it shows in every format and language", () => {
    for (const format of allFormats) {
      for (const language of languages) {
        const shown = formatDisplayDate("2031-11-07", format, language);
        expect(parseDisplayDate(shown, format, language)).toBe("2031-11-07");
      }
    }
  });
});

describe("hints and messages", () => {
  it.each([
    ["Auto", "English", "Enter a valid date using MM/DD/YYYY."],
    ["Auto", "Spanish", "Escribe una fecha válida con el formato DD/MM/YYYY."],
    ["YYYY-MM-DD", "Spanish", "Escribe una fecha válida con el formato YYYY-MM-DD."],
  ])("%s / %s", (format, language, message) => {
    expect(invalidDateMessage(format, language)).toBe(message);
    expect(message).toContain(dateFormatHint(format, language));
  });

  it.each([
    ["2024-03-04", "English", "Auto", "Week of 03/04/2024"],
    ["2024-03-04", "Spanish", "Auto", "Semana del 04/03/2024"],
    ["2024-03-04", "Spanish", "YYYY-MM-DD", "Semana del 2024-03-04"],
    ["2024-3-4", "English", "DD/MM/YYYY", "Week of 04/03/2024"],
    ["someday", "English", "Auto", "Week of someday"],
  ])("defaultWeekTitle(%s, %s, %s)", (start, language, format, expected) => {
    expect(defaultWeekTitle(start, language, format)).toBe(expected);
  });

  it("names the months in English", () => {
    expect(englishMonthName(1)).toBe("January");
    expect(englishMonthName(9)).toBe("September");
    expect(englishMonthName(12)).toBe("December");
  });
});

describe("formatDateTime", () => {
  const time = (hourMinute: string, suffix: "AM" | "PM" | "a.m." | "p.m.") =>
    new RegExp(`^${hourMinute}[\\s\\u202f]*${suffix.replace(/\./g, "\\.?\\s?")}$`);

  it("shows the core's stamp with its own date and time of day", () => {
    const english = formatDateTime("2024-03-05 14:07:09", "Auto", "English");
    expect(english.startsWith("03/05/2024 ")).toBe(true);
    expect(english.slice("03/05/2024 ".length)).toMatch(time("02:07", "PM"));

    const spanish = formatDateTime("2024-03-05 09:07:09", "Auto", "Spanish");
    expect(spanish.startsWith("05/03/2024 ")).toBe(true);
    expect(spanish.slice("05/03/2024 ".length)).toMatch(time("09:07", "a.m."));

    expect(formatDateTime("2024-12-31 23:59:59", "YYYY-MM-DD").startsWith("2024-12-31 ")).toBe(true);
  });

  it("uses the defaults Auto and English", () => {
    expect(formatDateTime("2024-03-05 00:30:00").startsWith("03/05/2024 ")).toBe(true);
  });

  it.each([
    [undefined, ""],
    [null, ""],
    ["", ""],
    ["yesterday", "yesterday"],
    ["2024-02-30 10:00:00", "2024-02-30 10:00:00"],
    ["2024-03-05 25:00:00", "2024-03-05 25:00:00"],
    ["05/03/2024 10:00", "05/03/2024 10:00"],
  ])("%j gives %j", (value, expected) => {
    expect(formatDateTime(value as string | undefined)).toBe(expected);
  });

  it("shows a year outside the accepted range as its ISO date", () => {
    expect(formatDateTime("1850-06-01 12:00:00", "DD/MM/YYYY").startsWith("1850-06-01 ")).toBe(true);
  });

  it("places a stamp that carries a zone at its local instant", () => {
    const instant = new Date(Date.UTC(2024, 2, 5, 23, 30, 0));
    const localDay = `${String(instant.getMonth() + 1).padStart(2, "0")}/${String(instant.getDate()).padStart(2, "0")}/${instant.getFullYear()}`;
    expect(formatDateTime("2024-03-05T23:30:00Z").startsWith(`${localDay} `)).toBe(true);
    expect(formatDateTime("2024-03-06T01:30:00+02:00")).toBe(formatDateTime("2024-03-05T23:30:00Z"));
  });
});
