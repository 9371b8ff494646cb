// Dates are ISO "YYYY-MM-DD" texts inside the front end and in every command; these helpers
// turn them into the church's display format and read typed dates back.

export type ExplicitDateFormat = "MM/DD/YYYY" | "DD/MM/YYYY" | "YYYY-MM-DD";

export function effectiveDateFormat(format: string | null | undefined, language: string): ExplicitDateFormat {
  if (format === "MM/DD/YYYY" || format === "DD/MM/YYYY" || format === "YYYY-MM-DD") return format;
  return language === "Spanish" ? "DD/MM/YYYY" : "MM/DD/YYYY";
}

export function padTwo(value: number): string {
  return String(value).padStart(2, "0");
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) {
    const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    return leap ? 29 : 28;
  }
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

export function isoDateFromParts(year: number, month: number, day: number): string | null {
  if (!Number.isInteger(year) || !Number.isInteger(month) || !Number.isInteger(day)) return null;
  if (year < 1900 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 31) return null;
  if (day > daysInMonth(year, month)) return null;
  return `${year}-${padTwo(month)}-${padTwo(day)}`;
}

const yearFirstPattern = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})$/;
const yearLastPattern = /^(\d{1,2})[-/](\d{1,2})[-/](\d{4})$/;

export function parseDisplayDate(
  text: string | null | undefined,
  format: string | null | undefined,
  language: string,
): string | null {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return null;
  const compact = trimmed.replace(/\./g, "/").replace(/\s/g, "");

  const yearFirst = yearFirstPattern.exec(compact);
  if (yearFirst) {
    return isoDateFromParts(Number(yearFirst[1]), Number(yearFirst[2]), Number(yearFirst[3]));
  }

  const yearLast = yearLastPattern.exec(compact);
  if (yearLast) {
    const first = Number(yearLast[1]);
    const second = Number(yearLast[2]);
    const year = Number(yearLast[3]);
    return effectiveDateFormat(format, language) === "DD/MM/YYYY"
      ? isoDateFromParts(year, second, first)
      : isoDateFromParts(year, first, second);
  }
  return null;
}

const isoPattern = /^(\d{4})-(\d{2})-(\d{2})$/;

export function formatDisplayDate(
  value: string | null | undefined,
  format: string | null | undefined,
  language: string,
): string {
  if (value === null || value === undefined) return "";
  const trimmed = value.trim();
  if (trimmed === "") return "";
  const match = isoPattern.exec(trimmed);
  if (!match || isoDateFromParts(Number(match[1]), Number(match[2]), Number(match[3])) === null) {
    return value;
  }
  const [, year, month, day] = match;
  switch (effectiveDateFormat(format, language)) {
    case "YYYY-MM-DD":
      return trimmed;
    case "DD/MM/YYYY":
      return `${day}/${month}/${year}`;
    default:
      return `${month}/${day}/${year}`;
  }
}

export function dateFormatHint(format: string | null | undefined, language: string): string {
  return effectiveDateFormat(format, language);
}

export function invalidDateMessage(format: string | null | undefined, language: string): string {
  const hint = dateFormatHint(format, language);
  return language === "Spanish"
    ? `Escribe una fecha válida con el formato ${hint}.`
    : `Enter a valid date using ${hint}.`;
}

export function defaultWeekTitle(startDate: string, language: string, format: string = "Auto"): string {
  const iso = parseDisplayDate(startDate, "YYYY-MM-DD", language) ?? startDate;
  const shown = formatDisplayDate(iso, format, language);
  return language === "Spanish" ? `Semana del ${shown}` : `Week of ${shown}`;
}

// The core's time stamps are "YYYY-MM-DD HH:MM:SS" in UTC without a zone. They are read
// here rather than by the web view's date parser, which takes a date-time without a zone
// as local time and would show a Chicago evening's close as the next morning. A stamp
// without a zone is read as UTC, one with "Z" or an offset as that instant; both are
// shown in local time. A bare date is a calendar day, not an instant, and stays as it is.
const dateTimePattern =
  /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})?)?$/;

function readDateTime(text: string): Date | null {
  const match = dateTimePattern.exec(text.trim());
  if (!match) return null;
  const [, y, mo, d, h, mi, s, fraction, zone] = match;
  const year = Number(y);
  const month = Number(mo);
  const day = Number(d);
  const hour = h === undefined ? 0 : Number(h);
  const minute = mi === undefined ? 0 : Number(mi);
  const second = s === undefined ? 0 : Number(s);
  const millis = fraction === undefined ? 0 : Math.floor(Number(`0.${fraction}`) * 1000);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 24 || minute > 59 || second > 59) return null;
  if (hour === 24 && (minute !== 0 || second !== 0 || millis !== 0)) return null;

  const date = new Date(0);
  if (h === undefined) {
    date.setFullYear(year, month - 1, day);
    date.setHours(hour, minute, second, millis);
  } else {
    let offsetMinutes = 0;
    if (zone !== undefined && zone !== "Z") {
      const sign = zone.startsWith("-") ? -1 : 1;
      const digits = zone.slice(1).replace(":", "");
      offsetMinutes = sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2, 4)));
    }
    date.setUTCFullYear(year, month - 1, day);
    date.setUTCHours(hour, minute - offsetMinutes, second, millis);
  }
  return Number.isNaN(date.getTime()) ? null : date;
}

export function formatDateTime(
  value: string | null | undefined,
  format: string = "Auto",
  language: string = "English",
): string {
  if (value === null || value === undefined || value === "") return "";
  const instant = readDateTime(value);
  if (instant === null) return value;
  const localIso = `${String(instant.getFullYear()).padStart(4, "0")}-${padTwo(instant.getMonth() + 1)}-${padTwo(
    instant.getDate(),
  )}`;
  const time = instant.toLocaleTimeString(language === "Spanish" ? "es-US" : "en-US", {
    hour: "2-digit",
    minute: "2-digit",
  });
  return `${formatDisplayDate(localIso, format, language)} ${time}`;
}

export function englishMonthName(month: number): string {
  return new Date(2000, month - 1, 1).toLocaleString("en-US", { month: "long" });
}
