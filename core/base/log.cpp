/*
 * Holds one process-wide sink behind a mutex and forwards each record to it; with no sink set,
 * records are dropped. The standard-error sink formats a record with log_line_text and writes the
 * whole line through repeated write calls until every byte is out.
 */
#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace pennaroy {
namespace {

struct SinkSlot {
  std::mutex mutex;
  LogSink sink;
};

SinkSlot& slot() {
  static SinkSlot s;
  return s;
}

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
  }
  // Reached only for a value outside the four enumerators.
  return "LOG";
}

void write_standard_error(LogLevel level, std::string_view target, std::string_view message) {
  const std::string line =
      log_line_text(static_cast<long long>(std::time(nullptr)), level, target, message);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero-byte write drops the rest of the line rather than retrying forever.
    if (n <= 0) return;  // nowhere left to report it
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void set_log_sink(LogSink s) {
  std::lock_guard lock(slot().mutex);
  slot().sink = std::move(s);
}

void log_record(LogLevel level, std::string_view target, std::string_view message) {
  // A copy, so that the sink runs outside the lock (and may log itself).
  LogSink sink;
  {
    std::lock_guard lock(slot().mutex);
    sink = slot().sink;
  }
  if (sink) sink(level, target, message);
}

std::string log_line_text(long long unix_seconds, LogLevel level, std::string_view target,
                          std::string_view message) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  char stamp[32] = "?";
  // A time that gmtime_r cannot represent leaves the stamp as "?".
  if (::gmtime_r(&t, &utc) != nullptr)
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = stamp;
  line += ' ';
  line += level_name(level);
  line += ' ';
  line.append(target);
  line += ": ";
  line.append(message);
  line += '\n';
  return line;
}

void install_standard_error_log_sink() {
  std::lock_guard lock(slot().mutex);
  // Only fills an empty slot, so a sink set earlier through set_log_sink stays in place.
  if (!slot().sink) slot().sink = write_standard_error;
}

}  // namespace pennaroy
