/*
 * Turns SQLite result codes, errno values and std::error_code into error text, and lets a path
 * component become text only when it is valid UTF-8.
 */
#include "base/error_text.h"

#include <sqlite3.h>

#include <cstring>

#include "base/utf8.h"

namespace pennaroy {

std::string db_code_text(int rc) {
  return "Error code " + std::to_string(rc) + ": " + sqlite3_errstr(rc);
}

std::string db_error_text(sqlite3* conn, int rc) {
  if (conn != nullptr) {
    const char* msg = sqlite3_errmsg(conn);
    // The connection keeps its last message. When the extended code reads SQLITE_OK, that message
    // describes no failure, so the result code's own description is used.
    if (msg != nullptr && *msg != '\0' && sqlite3_extended_errcode(conn) != SQLITE_OK) {
      return msg;
    }
  }
  return db_code_text(rc);
}

std::string io_error_text(int os_errno) {
  return std::string(std::strerror(os_errno)) + " (os error " + std::to_string(os_errno) + ")";
}

std::string io_error_text(const std::error_code& ec) {
  // On POSIX both categories carry errno values, so they get the same strerror form as a raw
  // errno.
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return io_error_text(ec.value());
  }
  return ec.message();
}

std::optional<std::string> path_component_text(std::string_view component) {
  if (!is_valid_utf8(component)) return std::nullopt;
  return std::string(component);
}

std::string clock_error_text() {
  return "The computer's clock reads a time before 1970-01-01 00:00:00 UTC or after "
         "2262-04-11 23:47:16 UTC, which this program cannot use; set the correct date and "
         "time.";
}

}  // namespace pennaroy
