// Dates, clock readings and amounts as the tests expect them, built from
// their parts. A locale's whole format is its locale data's choice and moves
// between ICU versions: 'en-CA' wrote 2026-12-15 under a newer Node and
// 12/15/2026 under Debian 12's Node 18 (the system's ICU 72), and the blank
// before "PM" became a narrow no-break space. So no expected text here is a
// locale's format taken whole; only the calendar's fields are asked for.

// The calendar and clock fields of `when` in `zone` (the machine's zone when
// left out, which is the program's too unless a test gives it a TZ).
function fieldsIn(zone, when, options) {
  const format = new Intl.DateTimeFormat('en-US', { ...(zone ? { timeZone: zone } : {}), numberingSystem: 'latn', ...options });
  return Object.fromEntries(format.formatToParts(when).map((part) => [part.type, part.value]));
}

const two = (n) => String(n).padStart(2, '0');

// The ISO date (YYYY-MM-DD) of `when` in `zone`.
export function isoDateIn(zone, when = new Date()) {
  const { year, month, day } = fieldsIn(zone, when, { year: 'numeric', month: 'numeric', day: 'numeric' });
  return `${year.padStart(4, '0')}-${two(month)}-${two(day)}`;
}

// The clock of `when` in `zone` on twelve hours: { date: 'MM/DD/YYYY', hour:
// '02', minute: '05', dayPeriod: 'PM' }.
export function usClockIn(zone, when) {
  const { year, month, day, hour, minute, dayPeriod } = fieldsIn(zone, when, {
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: 'numeric',
    minute: 'numeric',
    hourCycle: 'h12',
  });
  return { date: `${two(month)}/${two(day)}/${year}`, hour: two(hour), minute: two(minute), dayPeriod };
}

// Every run of blanks (a narrow no-break space included) as one space: what
// separates a time from its "PM" is the page's locale data's choice.
export const oneBlank = (text) => text.replace(/\s+/gu, ' ');

// An amount in cents as the page writes dollars: $1,234.50, -$3.00.
export function dollars(cents) {
  const whole = String(Math.trunc(Math.abs(cents) / 100)).replace(/\B(?=(\d{3})+$)/g, ',');
  return `${cents < 0 ? '-' : ''}$${whole}.${two(Math.abs(cents) % 100)}`;
}
