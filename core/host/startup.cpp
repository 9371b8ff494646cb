#include "host/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "audit/journal.h"
#include "backup/install_record.h"
#include "backup/leftovers.h"
#include "base/error_text.h"
#include "base/log.h"
#include "host/dispatch.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace pennaroy {

namespace {

struct StartupFailure {
  std::mutex mutex;
  std::optional<std::string> text;
  std::optional<std::string> advice;
};

StartupFailure& startup_failure() {
  static StartupFailure failure;
  return failure;
}

// Keeps the first start-up failure's text and answers the failure unchanged.
template <class T>
Result<T> noted_startup_failure(Result<T> outcome) {
  if (!outcome) {
    StartupFailure& failure = startup_failure();
    std::lock_guard lock(failure.mutex);
    if (!failure.text) failure.text = outcome.error();
  }
  return outcome;
}

Result<fs::path> resolve_app_data_dir_steps() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      return fail(shell_error_text("unknown path: the home folder could not be determined"));
    }
    base = fs::path(home) / ".local" / "share";
  }
  return base / kAppIdentifier;
}

Result<std::unique_ptr<AppState>> setup_app_state_steps(const fs::path& data_dir);

}  // namespace

Result<fs::path> resolve_app_data_dir() {
  return noted_startup_failure(resolve_app_data_dir_steps());
}

Result<std::unique_ptr<AppState>> setup_app_state(const fs::path& data_dir) {
  return noted_startup_failure(setup_app_state_steps(data_dir));
}

std::optional<std::string> startup_failure_text() {
  StartupFailure& failure = startup_failure();
  std::lock_guard lock(failure.mutex);
  return failure.text;
}

std::optional<std::string> startup_failure_advice() {
  StartupFailure& failure = startup_failure();
  std::lock_guard lock(failure.mutex);
  return failure.advice;
}

std::string damaged_database_advice(const fs::path& database_path) {
  return "The database file is damaged:\n" + database_path.string() +
         "\n\nWhat you can do: move that file aside into another folder (keep it), start "
         "Pennaroy again, set it up and sign in, then restore your latest backup on the "
         "Backup page.";
}

Result<fs::path> app_database_path(const AppHandle& app) {
  PR_ASSIGN(fs::path dir, app.app_data_dir());
  return dir / kDatabaseFileName;
}

Result<fs::path> resolve_downloads_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return fail(shell_error_text("unknown path: the home folder could not be determined"));
  }
  fs::path home_dir(home);
  // XDG user-dirs: XDG_DOWNLOAD_DIR="$HOME/Downloads"
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  fs::path dirs_file =
      (cfg != nullptr && *cfg != '\0' ? fs::path(cfg) : home_dir / ".config") / "user-dirs.dirs";
  std::ifstream in(dirs_file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "XDG_DOWNLOAD_DIR=";
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home_dir.string() + value.substr(5);
    if (!value.empty() && fs::path(value).is_absolute()) return fs::path(value);
  }
  return home_dir / "Downloads";
}

Status secure_app_data_permissions(const fs::path& data_dir, const fs::path& database_path,
                                   const fs::path& journal_dir) {
  PR_TRY(set_private_permissions(data_dir, 0700));
  PR_TRY(set_private_permissions(database_path, 0600));
  PR_TRY(set_private_permissions(journal_dir, 0700));
  std::error_code ec;
  fs::path logos = data_dir / kLogosDirName;
  if (fs::exists(logos, ec)) PR_TRY(set_private_permissions(logos, 0700));
  return {};
}

Status claim_data_folder(const fs::path& data_dir) {
  int fd = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return fail(kAlreadyRunningText);
    return fail(io_error_text(err));
  }
  // The descriptor stays open (and the lock held) until the process ends.
  return {};
}

namespace {

// A database file SQLite cannot read as a database at all (its header is
// not SQLite's) only a person can mend: the failure is noted with the advice
// the start-up dialog adds to SQLite's bare message. The first failure of
// start-up is the one shown, so only the first note counts.
template <class Outcome>
Outcome noted_if_not_a_database(Outcome outcome, const fs::path& db_path) {
  if (!outcome && outcome.error() == sqlite3_errstr(SQLITE_NOTADB)) {
    StartupFailure& failure = startup_failure();
    std::lock_guard lock(failure.mutex);
    if (!failure.text) {
      std::error_code ec;
      fs::path full = fs::absolute(db_path, ec);
      failure.advice = damaged_database_advice(ec ? db_path : full.lexically_normal());
    }
  }
  return outcome;
}

Result<std::unique_ptr<AppState>> setup_app_state_steps(const fs::path& data_dir) {
  // Warnings go to standard error from the first step on: the restore
  // recovery below may report where it kept the previous data.
  install_standard_error_log_sink();
  // The command table first: a command registered twice stops the program
  // before anything is created or opened.
  PR_TRY(build_command_table());
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return fail(io_error_text(ec));
  PR_TRY(set_private_permissions(data_dir, 0700));
  PR_TRY(claim_data_folder(data_dir));
  // Before the database is opened: a restore the program stopped inside is
  // finished or undone, so the books are never replaced by an empty file.
  PR_TRY(recover_interrupted_restore(data_dir));
  remove_backup_and_restore_leftovers(data_dir);

  fs::path db_path = data_dir / kDatabaseFileName;
  PR_ASSIGN(Db db, noted_if_not_a_database(Db::open(db_path), db_path));
  PR_TRY(noted_if_not_a_database(init_database(db), db_path));
  PR_TRY(set_private_permissions(db_path, 0600));

  fs::path journal_dir = data_dir / kJournalDirName;
  fs::create_directories(journal_dir, ec);
  if (ec) return fail(io_error_text(ec));
  PR_TRY(secure_app_data_permissions(data_dir, db_path, journal_dir));

  if (auto flushed = flush_pending_audit_journal_events_to_dir(db, journal_dir); !flushed) {
    log_warn("Audit journal has committed events pending recovery: " + flushed.error());
  }
  auto state = std::make_unique<AppState>(std::move(db), journal_dir);
  state->background = std::thread(
      [s = state.get()] { preload_journal_event_keys(s->journal, s->stop_background); });
  return state;
}

}  // namespace

}  // namespace pennaroy
