#include "backup/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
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

// The marker is made under its own name at once (not written aside and
// renamed as the other files are): its name alone marks the folder, from
// before the first byte of anything else.
Status write_unfinished_marker(int folder) {
  UniqueFd marker(::openat(folder, kBackupUnfinishedMarkerName,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (marker.get() < 0) return fail(io_error_text(errno));
  PR_TRY(sync_fd(folder));
  PR_TRY(write_all(marker.get(), kBackupUnfinishedMarkerText));
  return sync_fd(marker.get());
}

// Fills the working folder: first the unfinished marker (on disk before
// anything that could make the folder look like a backup), last the marker's
// removal. Before that removal the folder must still hold every file written
// into it: nothing else may have removed any meanwhile.
Status fill_backup_folder(AppState& state, const fs::path& data_dir, int folder,
                          const fs::path& folder_path) {
  PR_TRY(write_unfinished_marker(folder));
  std::size_t written = 1;
  PR_TRY(write_backup_database(state, data_dir, folder, folder_path));
  ++written;
  PR_TRY(copy_dir_into(data_dir / kLogosDirName, folder, folder_path, kLogosDirName, &written));
  PR_TRY(copy_dir_into(data_dir / kJournalDirName, folder, folder_path, kJournalDirName, &written));
  PR_ASSIGN(DurableFile readme,
            DurableFile::create_at(folder, folder_path, kBackupReadmeFileName, 0600));
  PR_TRY(readme.write(kBackupReadmeText));
  PR_TRY(readme.commit(0600));
  ++written;
  PR_ASSIGN(std::size_t found, count_regular_files_at(folder));
  if (found != written) return fail(kBackupFolderChangedText);
  if (::unlinkat(folder, kBackupUnfinishedMarkerName, 0) != 0) return fail(io_error_text(errno));
  return sync_fd(folder);
}

// A finished backup takes the first free name of "<base><suffix>",
// "<base>-2<suffix>", "-3", ...: a name where anything stands (an earlier
// backup of the same second above all, another copy of the program's backup
// into the same folder, or a link, a file, someone else's folder) is never
// written into, through or over.
std::string backup_name(const std::string& base, const std::string& suffix, int n) {
  return n == 1 ? base + suffix : base + "-" + std::to_string(n) + suffix;
}

std::string names_taken_text(const fs::path& destination_path, const std::string& base,
                             const std::string& suffix) {
  std::string text = kBackupNamesTakenText;
  text.replace(text.find("{first}"), 7,
               path_display_text(destination_path / backup_name(base, suffix, 1)));
  text.replace(
      text.find("{last}"), 6,
      path_display_text(destination_path / backup_name(base, suffix, kMaxBackupNamesPerSecond)));
  return text;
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
  const std::string base_name = "pennaroy-backup-" + std::to_string(seconds);

  // Built in a hidden folder of its own and renamed to a free final name
  // only when complete and on disk: a finished backup is never written
  // into again, and a failed or stopped one shows under no final name.
  const std::string work_name =
      ".pennaroy-backup-" + std::to_string(seconds) + ".partial-" + random_uuid_v4();
  if (::mkdirat(dest, work_name.c_str(), 0700) != 0) return fail(io_error_text(errno));
  auto built = [&]() -> Result<std::string> {
    PR_ASSIGN(UniqueFd work, open_folder_at(dest, work_name));
    if (::fchmod(work.get(), 0700) != 0) return fail(io_error_text(errno));
    // Held until the folder has its final name (the descriptor closes when
    // this returns): another backup's sweep never takes a folder still being
    // filled. A file system without such locks leaves that to the sweep's
    // age rule.
    (void)try_lock_exclusive(work.get());
    PR_ASSIGN(fs::path data_dir, app.app_data_dir());
    PR_TRY(fill_backup_folder(state, data_dir, work.get(), destination.path / work_name));
    PENNAROY_FAULT_POINT("folder_backup_before_rename");
    PR_ASSIGN(std::optional<std::string> name,
              rename_to_first_free_name(dest, destination.path, work_name, kMaxBackupNamesPerSecond,
                                        [&](int n) { return backup_name(base_name, "", n); }));
    if (!name) return fail(names_taken_text(destination.path, base_name, ""));
    return *name;
  }();
  // An error answer means no new backup: the folder is removed (a name that
  // could not be made durable was taken back).
  if (!built) {
    (void)remove_tree_at(dest, work_name);
    return fail(built.error());
  }
  return path_display_text(destination.path / *built);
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
  const std::string base_name = "pennaroy-encrypted-backup-" + std::to_string(seconds);
  const std::string suffix = ".bwbackup";
  const std::string target_name = base_name + suffix;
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
  // synchronised file takes a final name, the first free one.
  PR_ASSIGN(DurableFile file,
            DurableFile::create_at(destination.folder.get(), destination.path, target_name, 0600));
  PR_TRY(seal_backup_payload(
      kBackupPayloadVersion, seconds, [&](const ByteSink& sink) { return copy->read(sink); }, logos,
      journal, password, [&](std::string_view bytes) { return file.write(bytes); }));
  PENNAROY_FAULT_POINT("encrypted_backup_sealed");
  PR_ASSIGN(std::optional<std::string> name,
            file.commit_to_first_free_name(0600, kMaxBackupNamesPerSecond, [&](int n) {
              return backup_name(base_name, suffix, n);
            }));
  if (!name) return fail(names_taken_text(destination.path, base_name, suffix));
  return path_display_text(destination.path / *name);
}

}  // namespace pennaroy
