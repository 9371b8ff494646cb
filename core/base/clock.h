#pragma once
// The one wall clock of the core. Tests may replace the source.
#include <cstdint>
#include <functional>

#include "base/result.h"

namespace pennaroy {

// The last second the clock may read: 2262-04-11T23:47:16Z, the end of
// what 64-bit nanoseconds since 1970 can count (std::chrono's system clock,
// file times). A clock set past it, or before 1970, is set wrongly, and every
// command that reads the clock answers the clock error text alike.
inline constexpr std::int64_t kLastClockSecond = 9'223'372'036;

// Whole seconds since 1970-01-01 00:00:00 UTC, or the clock error text when
// the clock reads before 1970 or after kLastClockSecond.
Result<std::uint64_t> current_unix_seconds();

// Test hook: the source answers signed seconds (negative = before 1970).
// Passing an empty function restores the system clock.
void set_clock_source_for_testing(std::function<std::int64_t()> source);

}  // namespace pennaroy
