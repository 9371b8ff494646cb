#pragma once
// The one wall clock of the core. Tests may replace the source.
#include <cstdint>
#include <functional>

#include "base/result.h"

namespace pennaroy {

// Whole seconds since 1970-01-01 00:00:00 UTC, or the clock error text.
Result<std::uint64_t> current_unix_seconds();

// Test hook: the source answers signed seconds (negative = before 1970).
// Passing an empty function restores the system clock.
void set_clock_source_for_testing(std::function<std::int64_t()> source);

}  // namespace pennaroy
