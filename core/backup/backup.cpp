#include "backup/backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "access/sessions.h"
#include "audit/fault_point.h"
#include "audit/journal.h"
#include "backup/backup_file.h"
#include "backup/db_copy.h"
#include "backup/files.h"
#include "backup/leftovers.h"
#include "base/clock.h"
#include "base/data_folder.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace fs = std::filesystem;

namespace pennaroy {

namespace {

// The trimmed destination when it names a folder (links followed).
std::optional<fs::path> chosen_folder(std::string_view destination_dir) {
  std::string trimmed = trim(destination_dir);
  if (trimmed.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::is_directory(trimmed, ec) || ec) return std::nullopt;
  return fs::path(trimmed);
}

// Pending events are written first; a failure only leaves them in the
// outbox, which travels inside the database copy.
void flush_before_backup(Db& db, AuditJournal& journal, const char* warning) {
  if (auto flushed = flush_pending_audit_journal_events(db, journal); !flushed) {
    log_warn(warning + flushed.error());
  }
}

// The database copy of a folder backup: written and checked under a hidden
// name in the folder, made private, synchronised, then renamed into place.
Status write_backup_database(AppState& state, const fs::path& folder) {
  fs::path temp =
      folder / ("." + std::string(kBackupDatabaseFileName) + ".partial-" + random_uuid_v4());
  Status written = [&]() -> Status {
    PR_ASSIGN(auto db, state.db.lock());
    flush_before_backup(*db, state.journal, kBackupPendingEventsWarning);
    return write_consistent_database_copy(*db, temp);
  }();
  if (written) written = set_private_permissions(temp, 0600);
  if (written) written = rename_path(temp, folder / kBackupDatabaseFileName);
  if (!written) {
    (void)remove_path_if_exists(temp);
    return written;
  }
  return sync_path(folder);
}

Status fill_backup_folder(AppState& state, const fs::path& data_dir, const fs::path& folder) {
  PR_TRY(write_backup_database(state, folder));
  PR_TRY(copy_dir_recursive(data_dir / kLogosDirName, folder / kLogosDirName));
  PR_TRY(copy_dir_recursive(data_dir / kJournalDirName, folder / kJournalDirName));
  PR_TRY(write_file_durably(folder / kBackupReadmeFileName, kBackupReadmeText, 0600));
  return sync_path(folder);
}

}  // namespace

Result<std::string> create_local_backup(std::string_view destination_dir,
                                        std::string_view session_token, const AppHandle& app,
                                        AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  auto destination = chosen_folder(destination_dir);
  if (!destination) return fail(kChooseBackupFolderText);
  remove_stale_backup_partials(*destination);
  PR_ASSIGN(std::uint64_t seconds, current_unix_seconds());
  fs::path final_folder = *destination / ("pennaroy-backup-" + std::to_string(seconds));

  // A new backup is built in a hidden folder and renamed into place whole, so
  // the final name never shows a half-written backup. A second backup in the
  // same second updates the existing folder file by file, each file replaced
  // only by a complete, synchronised copy.
  std::error_code ec;
  bool merge = fs::symlink_status(final_folder, ec).type() == fs::file_type::directory;
  fs::path work = merge ? final_folder
                        : *destination / (".pennaroy-backup-" + std::to_string(seconds) +
                                          ".partial-" + random_uuid_v4());
  if (!merge) {
    fs::create_directory(work, ec);
    if (ec) return fail(io_error_text(ec));
  }
  auto discard_work = [&] {
    if (!merge) (void)remove_path_if_exists(work);
  };
  if (auto st = set_private_permissions(work, 0700); !st) {
    discard_work();
    return fail(st.error());
  }
  auto data_dir = app.app_data_dir();
  if (!data_dir) {
    discard_work();
    return fail(data_dir.error());
  }
  if (auto filled = fill_backup_folder(state, *data_dir, work); !filled) {
    discard_work();
    return fail(filled.error());
  }
  if (!merge) {
    PENNAROY_FAULT_POINT("folder_backup_before_rename");
    if (auto moved = rename_path(work, final_folder); !moved) {
      discard_work();
      return fail(moved.error());
    }
    PR_TRY(sync_parent(final_folder));
  }
  return path_display_text(final_folder);
}

Result<std::string> create_encrypted_backup(std::string_view destination_dir,
                                            std::string_view password,
                                            std::string_view session_token, const AppHandle& app,
                                            AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  if (!backup_password_long_enough(password)) return fail(kBackupPasswordTooShortText);
  auto destination = chosen_folder(destination_dir);
  if (!destination) return fail(kChooseEncryptedBackupFolderText);
  remove_stale_backup_partials(*destination);
  PR_ASSIGN(std::uint64_t seconds, current_unix_seconds());
  fs::path target =
      *destination / ("pennaroy-encrypted-backup-" + std::to_string(seconds) + ".bwbackup");
  {
    PR_ASSIGN(auto db, state.db.lock());
    flush_before_backup(*db, state.journal, kEncryptedBackupPendingEventsWarning);
    // Answers a row even without a write-ahead log: stepped to its end.
    PR_ASSIGN(Stmt checkpoint, db->prepare("PRAGMA wal_checkpoint(FULL);"));
    PR_TRY(checkpoint.run());
  }
  PR_ASSIGN(fs::path data_dir, app.app_data_dir());
  auto copy = [&]() -> Result<ConsistentDatabaseCopy> {
    PR_ASSIGN(auto db, state.db.lock());
    return read_consistent_database_bytes(*db, data_dir);
  }();
  if (!copy) return fail(copy.error());
  // Listed now, read while the payload is written: no file is held whole.
  std::vector<BackupSourceEntry> logos;
  PR_TRY(collect_backup_file_sources(data_dir / kLogosDirName, data_dir / kLogosDirName, logos));
  std::vector<BackupSourceEntry> journal;
  PR_TRY(
      collect_backup_file_sources(data_dir / kJournalDirName, data_dir / kJournalDirName, journal));

  // Sealed straight into a hidden file beside the target; only a complete,
  // synchronised file is renamed onto the target name.
  PR_ASSIGN(DurableFile file, DurableFile::create(target, 0600));
  PR_TRY(seal_backup_payload(
      kBackupPayloadVersion, seconds, [&](const ByteSink& sink) { return copy->read(sink); }, logos,
      journal, password, [&](std::string_view bytes) { return file.write(bytes); }));
  PENNAROY_FAULT_POINT("encrypted_backup_sealed");
  PR_TRY(file.commit(0600));
  return path_display_text(target);
}

}  // namespace pennaroy
