#include "base/log.h"

namespace pennaroy {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

void set_log_sink(LogSink s) { sink() = std::move(s); }

void log_record(LogLevel level, std::string_view target, std::string_view message) {
  if (sink()) sink()(level, target, message);
}

}  // namespace pennaroy
