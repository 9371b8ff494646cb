#include "backup/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The trimmed destination of a backup, opened as a folder (a link to one is
// followed: the user chose it). Blank or not a folder answers `choose_text`;
// a path with a NUL or a relative one is refused before it is looked at.
struct Destination {
  fs::path path;
  UniqueFd folder;
};

Result<Destination> chosen_destination(std::string_view destination_dir, const char* command,
                                       const char* choose_text) {
  std::string trimmed = trim(destination_dir);
  if (trimmed.empty()) return fail(choose_text);
  if (auto refused = path_argument_refusal(command, "destinationDir", trimmed)) {
    return fail(*refused);
  }
  std::error_code ec;
  if (!fs::is_directory(trimmed, ec) || ec) return fail(choose_text);
  PR_ASSIGN(UniqueFd folder, open_folder(trimmed));
  return Destination{fs::path(trimmed), std::move(folder)};
}

// Pending events are written first; a failure only leaves them in the
// outbox, which travels inside the database copy.
void flush_before_backup(Db& db, AuditJournal& journal, const char* warning) {
  if (auto flushed = flush_pending_audit_journal_events(db, journal); !flushed) {
    log_warn(warning + flushed.error());
  }
}

// The checked copy is made in the private data folder, where no one else can
// put a link in its way (the database library opens files by path), then
// copied through the backup folder's descriptor into a hidden file there,
// made private, synchronised and renamed into place.
Status write_backup_database(AppState& state, const fs::path& data_dir, int folder,
                             const fs::path& folder_path) {
  auto copy = [&]() -> Result<ConsistentDatabaseCopy> {
    PR_ASSIGN(auto db, state.db.lock());
    flush_before_backup(*db, state.journal, kBackupPendingEventsWarning);
    return read_consistent_database_bytes(*db, data_dir);
  }();
  if (!copy) return fail(copy.error());
  PR_ASSIGN(DurableFile file,
            DurableFile::create_at(folder, folder_path, kBackupDatabaseFileName, 0600));
  PR_TRY(copy->read([&](std::string_view bytes) { return file.write(bytes); }));
  return file.commit(0600);
}

Status fill_backup_folder(AppState& state, const fs::path& data_dir, int folder,
                          const fs::path& folder_path) {
  PR_TRY(write_backup_database(state, data_dir, folder, folder_path));
  PR_TRY(copy_dir_into(data_dir / kLogosDirName, folder, folder_path, kLogosDirName));
  PR_TRY(copy_dir_into(data_dir / kJournalDirName, folder, folder_path, kJournalDirName));
  PR_ASSIGN(DurableFile readme,
            DurableFile::create_at(folder, folder_path, kBackupReadmeFileName, 0600));
  PR_TRY(readme.write(kBackupReadmeText));
  PR_TRY(readme.commit(0600));
  return sync_fd(folder);
}

std::string folder_not_own_text(const fs::path& folder) {
  std::string text = kBackupFolderNotOwnText;
  text.replace(text.find("{path}"), 6, path_display_text(folder));
  return text;
}

// The existing backup folder of this second, opened without following a
// link: only a real folder this user owns is written into.
Result<UniqueFd> open_existing_backup_folder(int destination, const std::string& name,
                                             const fs::path& final_path) {
  auto folder = open_folder_at(destination, name);
  if (!folder) return fail(folder_not_own_text(final_path));
  struct stat st {};
  if (::fstat(folder->get(), &st) != 0) return fail(io_error_text(errno));
  if (st.st_uid != ::geteuid()) return fail(folder_not_own_text(final_path));
  return std::move(*folder);
}

}  // namespace

Result<std::string> create_local_backup(std::string_view destination_dir,
                                        std::string_view session_token, const AppHandle& app,
                                        AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  PR_ASSIGN(Destination destination,
            chosen_destination(destination_dir, "create_local_backup", kChooseBackupFolderText));
  const int dest = destination.folder.get();
  remove_stale_backup_partials(dest, destination.path);
  PR_ASSIGN(std::uint64_t seconds, current_unix_seconds());
  const std::string final_name = "pennaroy-backup-" + std::to_string(seconds);
  const fs::path final_folder = destination.path / final_name;

  // A new backup is built in a hidden folder and renamed into place whole, so
  // the final name never shows a half-written backup. A second backup in the
  // same second updates the existing folder file by file, each file replaced
  // only by a complete, synchronised copy. Anything else at the final name (a
  // link, a file, another user's folder) is refused: the destination may be
  // shared, and a backup writes only into what this user made.
  struct stat st {};
  bool merge = false;
  if (::fstatat(dest, final_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISDIR(st.st_mode)) return fail(folder_not_own_text(final_folder));
    merge = true;
  } else if (errno != ENOENT) {
    return fail(io_error_text(errno));
  }
  const std::string work_name =
      merge ? final_name
            : ".pennaroy-backup-" + std::to_string(seconds) + ".partial-" + random_uuid_v4();
  UniqueFd work;
  if (merge) {
    PR_ASSIGN(work, open_existing_backup_folder(dest, final_name, final_folder));
    if (::fchmod(work.get(), 0700) != 0) return fail(io_error_text(errno));
  } else {
    if (::mkdirat(dest, work_name.c_str(), 0700) != 0) return fail(io_error_text(errno));
    auto opened = open_folder_at(dest, work_name);
    if (opened && ::fchmod(opened->get(), 0700) != 0) opened = fail(io_error_text(errno));
    if (!opened) {
      (void)remove_tree_at(dest, work_name);
      return fail(opened.error());
    }
    work = std::move(*opened);
  }
  auto discard_work = [&] {
    if (!merge) (void)remove_tree_at(dest, work_name);
  };
  auto data_dir = app.app_data_dir();
  if (!data_dir) {
    discard_work();
    return fail(data_dir.error());
  }
  if (auto filled = fill_backup_folder(state, *data_dir, work.get(), destination.path / work_name);
      !filled) {
    discard_work();
    return fail(filled.error());
  }
  if (!merge) {
    PENNAROY_FAULT_POINT("folder_backup_before_rename");
    // A folder cannot be renamed over a link or a file (ENOTDIR), nor over a
    // folder with anything in it: what appeared meanwhile is never written.
    if (auto moved = rename_at(dest, destination.path, work_name, final_name); !moved) {
      discard_work();
      return fail(moved.error());
    }
    PR_TRY(sync_fd(dest));
  }
  return path_display_text(final_folder);
}

Result<std::string> create_encrypted_backup(std::string_view destination_dir,
                                            std::string_view password,
                                            std::string_view session_token, const AppHandle& app,
                                            AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  if (!backup_password_long_enough(password)) return fail(kBackupPasswordTooShortText);
  PR_ASSIGN(Destination destination, chosen_destination(destination_dir, "create_encrypted_backup",
                                                        kChooseEncryptedBackupFolderText));
  remove_stale_backup_partials(destination.folder.get(), destination.path);
  PR_ASSIGN(std::uint64_t seconds, current_unix_seconds());
  const std::string target_name =
      "pennaroy-encrypted-backup-" + std::to_string(seconds) + ".bwbackup";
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

  // Sealed straight into a hidden file beside the target, made through the
  // destination's descriptor and never through a link; only a complete,
  // synchronised file is renamed onto the target name (a link there is
  // replaced, its target untouched).
  PR_ASSIGN(DurableFile file,
            DurableFile::create_at(destination.folder.get(), destination.path, target_name, 0600));
  PR_TRY(seal_backup_payload(
      kBackupPayloadVersion, seconds, [&](const ByteSink& sink) { return copy->read(sink); }, logos,
      journal, password, [&](std::string_view bytes) { return file.write(bytes); }));
  PENNAROY_FAULT_POINT("encrypted_backup_sealed");
  PR_TRY(file.commit(0600));
  return path_display_text(destination.path / target_name);
}

}  // namespace pennaroy
