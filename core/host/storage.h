#pragma once
// Where the data lives, printing the page shown, and quitting.
#include <filesystem>
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/file_io.h"
#include "base/json_write.h"
#include "base/result.h"

namespace pennaroy {

// The answer of get_storage_locations: four paths as text.
struct StorageLocations {
  std::string app_data_dir;
  std::string database_path;
  std::string logos_dir;
  std::string audit_journal_dir;

  void write_json(JsonWriter& w) const;
};

// Any signed-in user. Resolves the folders; creates, opens and locks nothing.
Result<StorageLocations> get_storage_locations(std::string_view session_token, const AppHandle& app,
                                               AppSessions& sessions);

inline constexpr const char* kNoWindowToPrintText =
    "Printing is not available: this program has no window to print.";

// Hands window.print() to the calling window's web view; does not wait for it.
Status print_current_window(WindowHandle* window);

// Asks the application to end with status 0.
void quit_app(AppHandle& app);

}  // namespace pennaroy
