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

export function parseAmountCents(text: string | null | undefined): number | null {
  const rest = (text ?? "").replace(/\$/g, "").replace(/,/g, "").replace(/\s/g, "");
  const value = Number(rest);
  if (!Number.isFinite(value) || !(value > 0)) return null;
  return roundCents(value);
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
  const rest = trimmed.replace(/\$/g, "").replace(/,/g, "");
  if (!/^\d+(\.\d{1,2})?$/.test(rest)) return null;
  return roundCents(Number(rest));
}

export function centsToInputText(cents: number): string {
  return (cents / 100).toFixed(2);
}
