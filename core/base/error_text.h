#pragma once
// Conversions of lower-layer failures into a command's error text.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

struct sqlite3;

namespace pennaroy {

// The connection's current SQLite message; "Error code {}: {}" when SQLite has none.
std::string db_error_text(sqlite3* conn, int rc);
// Result code description for failures without a connection message.
std::string db_code_text(int rc);
inline constexpr const char* kNoRowsText = "Query returned no rows";

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";
inline std::string lock_error_text() { return kPoisonedLockText; }

// "<strerror> (os error N)".
std::string io_error_text(int os_errno);
std::string io_error_text(const std::error_code& ec);

std::optional<std::string> path_component_text(std::string_view component);

inline std::string shell_error_text(std::string text) { return text; }

// The one text of a clock that reads before 1970 or after kLastClockSecond.
std::string clock_error_text();

}  // namespace pennaroy
