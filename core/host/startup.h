#pragma once
// Start-up of the core: the private data folder, the database and the
// shared state, in the fixed order the program relies on.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "access/state.h"
#include "base/data_folder.h"
#include "base/file_io.h"
#include "base/result.h"

namespace pennaroy {

// $XDG_DATA_HOME (or ~/.local/share) joined with the identifier.
Result<std::filesystem::path> resolve_app_data_dir();
// <data folder>/brackwold.sqlite3; looks at nothing on disk.
Result<std::filesystem::path> app_database_path(const AppHandle& app);
// The user's downloads folder (XDG user dirs, else ~/Downloads).
Result<std::filesystem::path> resolve_downloads_dir();

Status secure_app_data_permissions(const std::filesystem::path& data_dir,
                                   const std::filesystem::path& database_path,
                                   const std::filesystem::path& journal_dir);

// Holds an exclusive lock on the data folder for the life of the process so a
// second copy of the program cannot write the same data alongside the first.
Status claim_data_folder(const std::filesystem::path& data_dir);
inline constexpr const char* kAlreadyRunningText =
    "Pennaroy is already running with this data folder; close the other window first.";

// Steps 2 to 10 of the set-up hook on an already resolved data folder,
// after building the command table (a command registered twice fails here).
Result<std::unique_ptr<AppState>> setup_app_state(const std::filesystem::path& data_dir);

// The text of the failure that ended this process's start-up (the data
// folder not resolved, or setup_app_state refused), kept so that the window
// can show it once it has closed: started from a desktop menu, standard error
// reaches no one. Nothing while start-up has not failed.
std::optional<std::string> startup_failure_text();

// What a person can do about that failure, for the start-up dialog (standard
// error carries only the text above): set when the database file is not a
// database, naming its full path. Nothing for any other failure.
std::optional<std::string> startup_failure_advice();
std::string damaged_database_advice(const std::filesystem::path& database_path);

}  // namespace pennaroy
