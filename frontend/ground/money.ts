// Money is whole cents everywhere; it is shown as US dollars in both languages.

const dollars = new Intl.NumberFormat("en-US", {
  style: "currency",
  currency: "USD",
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

export function formatMoney(cents: number): string {
  return dollars.format(cents / 100);
}

// Halves round up; the product is taken in double precision before rounding, so 1.005
// (stored just under) gives 100 and 2.675 (whose product lands on 267.5) gives 268.
function roundCents(value: number): number {
  return Math.round(value * 100);
}

/**
 * The largest amount, either sign, any form takes: $1,000,000,000.00. The core refuses
 * larger ones too; far above it the sums of a year stop being exact in a double and,
 * in the core, overflow.
 */
export const largestAmountCents = 100_000_000_000;

function withinLimit(cents: number): number | null {
  return Math.abs(cents) > largestAmountCents ? null : cents;
}

// A comma is read only as a thousands separator: one to three digits before the first,
// exactly three after each, none after the point. "120,50" is a decimal comma, common
// in Spanish; dropping it would read a hundred times the amount, so it is refused.
const groupedDigits = /^[+-]?\d{1,3}(,\d{3})+(\.\d*)?$/;

/** The text with its thousands commas dropped, or null when a comma stands anywhere else. */
function withoutThousandsCommas(text: string): string | null {
  if (!text.includes(",")) return text;
  return groupedDigits.test(text) ? text.replace(/,/g, "") : null;
}

/**
 * A typed amount as a number of dollars, "$" and blanks dropped and thousands commas
 * read as above; NaN for a misplaced comma. An empty text reads 0, as the number
 * conversion reads it.
 */
export function typedDollars(text: string | null | undefined): number {
  const rest = withoutThousandsCommas((text ?? "").replace(/\$/g, "").replace(/\s/g, ""));
  return rest === null ? Number.NaN : Number(rest);
}

export function parseAmountCents(text: string | null | undefined): number | null {
  const value = typedDollars(text);
  if (!Number.isFinite(value) || !(value > 0)) return null;
  return withinLimit(roundCents(value));
}

/**
 * A typed amount the pages accept: whole cents of at least one, or null.
 * `parseAmountCents` reads "0.004" as 0 cents (it is above zero as typed), which
 * no form may send as an amount.
 */
export function positiveAmountCents(text: string | null | undefined): number | null {
  const cents = parseAmountCents(text);
  return cents !== null && cents >= 1 ? cents : null;
}

export function parseOpeningBalanceCents(text: string | null | undefined): number | null {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return 0;
  const rest = withoutThousandsCommas(trimmed.replace(/\$/g, ""));
  if (rest === null || !/^\d+(\.\d{1,2})?$/.test(rest)) return null;
  return withinLimit(roundCents(Number(rest)));
}

export function centsToInputText(cents: number): string {
  return (cents / 100).toFixed(2);
}
