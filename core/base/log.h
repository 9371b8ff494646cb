#pragma once
// Diagnostic log facade. The program installs no sink, so by default every
// record is discarded; tests may install one to observe warnings.
#include <functional>
#include <string_view>

namespace pennaroy {

enum class LogLevel { Error, Warn, Info, Debug };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

void set_log_sink(LogSink sink);
void log_record(LogLevel level, std::string_view target, std::string_view message);
inline void log_warn(std::string_view message) { log_record(LogLevel::Warn, "app_lib", message); }

}  // namespace pennaroy
