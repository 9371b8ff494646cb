#pragma once
// Amounts in cents: the largest size a command accepts, and the arithmetic
// that stored sums use.
//
// Every amount a command takes is refused above kMaxAmountCents in size, so
// the books written from now on cannot overflow a 64-bit sum for any church
// (it would take 92 million rows at the largest amount). A database written
// before that bound may still hold amounts up to the 64-bit range; its sums
// must never fail, or nobody could sign in again. Those sums are exact
// whenever the true value fits 64 bits and otherwise shown as the nearest
// 64-bit bound (9223372036854775807 or -9223372036854775808 cents): a figure
// that cannot be right either way, but one that keeps the books readable so
// the treasurer can correct the row.
#include <cstdint>
#include <limits>

namespace pennaroy {

// $1,000,000,000.00.
inline constexpr std::int64_t kMaxAmountCents = 100'000'000'000;

// The wide type that sums are carried in: 2^64 rows of 2^63 cents fit.
using WideCents = __int128;

inline std::int64_t clamp_cents(WideCents value) {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  if (value < lo) return lo;
  if (value > hi) return hi;
  return static_cast<std::int64_t>(value);
}

// a + b and a - b, exact when the result fits, else the nearest bound.
inline std::int64_t add_cents(std::int64_t a, std::int64_t b) {
  return clamp_cents(static_cast<WideCents>(a) + b);
}
inline std::int64_t subtract_cents(std::int64_t a, std::int64_t b) {
  return clamp_cents(static_cast<WideCents>(a) - b);
}

}  // namespace pennaroy
