#include "base/clock.h"

#include <time.h>

#include "base/error_text.h"

namespace pennaroy {
namespace {
std::function<std::int64_t()>& clock_source() {
  static std::function<std::int64_t()> source;
  return source;
}
}  // namespace

Result<std::uint64_t> current_unix_seconds() {
  std::int64_t secs;
  if (clock_source()) {
    secs = clock_source()();
  } else {
    // The seconds as the system gives them: std::chrono's system clock
    // counts nanoseconds in 64 bits, which overflow after kLastClockSecond
    // and read as a time before 1970 (or, later still, as a wrong date).
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return fail(clock_error_text());
    secs = static_cast<std::int64_t>(now.tv_sec);
  }
  if (secs < 0 || secs > kLastClockSecond) return fail(clock_error_text());
  return static_cast<std::uint64_t>(secs);
}

void set_clock_source_for_testing(std::function<std::int64_t()> source) {
  clock_source() = std::move(source);
}

}  // namespace pennaroy
