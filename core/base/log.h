#pragma once
// Diagnostic log facade. Until a sink is installed every record is
// discarded; the program installs the standard-error sink at start-up
// (install_standard_error_log_sink), and tests may install one to observe
// warnings.
#include <functional>
#include <string>
#include <string_view>

namespace pennaroy {

enum class LogLevel { Error, Warn, Info, Debug };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

void set_log_sink(LogSink sink);
void log_record(LogLevel level, std::string_view target, std::string_view message);
inline void log_warn(std::string_view message) { log_record(LogLevel::Warn, "app_lib", message); }

// One record as the standard-error sink writes it: the UTC time to the
// second, the level, the target and the message, then a line feed, e.g.
// "2024-05-01T12:00:00Z WARN app_lib: Audit journal ...".
std::string log_line_text(long long unix_seconds, LogLevel level, std::string_view target,
                          std::string_view message);

// Sends every record to the program's standard error, each line in one
// write so that lines from two threads never interleave. Leaves a sink that
// is already installed (a test's) in place.
void install_standard_error_log_sink();

}  // namespace pennaroy
