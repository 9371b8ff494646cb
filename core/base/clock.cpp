#include "base/clock.h"

#include <chrono>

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
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    if (micros < 0) return fail(clock_error_text());
    secs = micros / 1000000;
  }
  if (secs < 0) return fail(clock_error_text());
  return static_cast<std::uint64_t>(secs);
}

void set_clock_source_for_testing(std::function<std::int64_t()> source) {
  clock_source() = std::move(source);
}

}  // namespace pennaroy
