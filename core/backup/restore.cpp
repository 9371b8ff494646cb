#include "backup/restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <system_error>

#include "access/sessions.h"
#include "audit/fault_point.h"
#include "audit/journal.h"
#include "audit/mutation.h"
#include "backup/backup.h"
#include "backup/db_copy.h"
#include "backup/files.h"
#include "backup/install_record.h"
#include "backup/journal_match.h"
#include "backup/leftovers.h"
#include "base/clock.h"
#include "base/data_folder.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/utf8.h"
#include "base/uuid.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace pennaroy {

// ---------------------------------------------------------------------------
// Paths and audit images

Result<RestoreStagingPaths> create_restore_staging_paths(const fs::path& data_dir,
                                                         const fs::path& live_database,
                                                         std::string_view label) {
  PR_ASSIGN(std::uint64_t seconds, current_unix_seconds());
  std::string suffix = std::string(label) + "-" + std::to_string(seconds) + "-" + random_uuid_v4();
  fs::path name = live_database.filename();
  if (name.empty()) return fail(kDatabasePathMissingFileNameText);
  RestoreStagingPaths p;
  p.staging_dir = data_dir / (".restore-staging-" + suffix);
  p.staged_database = p.staging_dir / name;
  p.staged_logos = p.staging_dir / kLogosDirName;
  p.staged_audit_journal = p.staging_dir / kJournalDirName;
  p.safety_dir = data_dir / ("restore-safety-" + suffix);
  p.safety_database = p.safety_dir / name;
  p.safety_logos = p.safety_dir / kLogosDirName;
  p.safety_audit_journal = p.safety_dir / kJournalDirName;
  return p;
}

namespace {

// The last component of a chosen path (a trailing "/" ignored) as text, or
// `fallback` for the root folder or a name that is not UTF-8.
std::string last_component_text(const fs::path& chosen, const char* fallback) {
  std::string text = chosen.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::string name = fs::path(text).filename().native();
  if (name.empty() || name == "/" || !is_valid_utf8(name)) return fallback;
  return name;
}

}  // namespace

std::string local_restore_audit_json(const fs::path& database_file, const fs::path& backup_folder,
                                     const fs::path& safety_dir) {
  std::string file = database_file.filename().native();
  return audit_image({{"backupDatabaseFile", is_valid_utf8(file) ? file : "selected-database"},
                      {"backupFolder", last_component_text(backup_folder, "selected-folder")},
                      {"restoreType", "local_folder"},
                      {"safetyCopy", utf8_lossy(safety_dir.native())}});
}

std::string encrypted_restore_audit_json(const fs::path& backup_file, std::uint32_t version,
                                         const fs::path& safety_dir) {
  return audit_image({{"backupFile", last_component_text(backup_file, "selected-file")},
                      {"backupVersion", version},
                      {"restoreType", "encrypted_backup"},
                      {"safetyCopy", utf8_lossy(safety_dir.native())}});
}

// ---------------------------------------------------------------------------
// Staging

namespace {

bool is_unsafe_entry_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return true;
  if (!path.empty() && path.front() == '/') return true;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// The staged data stays private whatever modes the backup carried (a backup
// on read-only media restores writable files).
Status make_tree_private(const fs::path& root) {
  std::error_code ec;
  PR_TRY(set_private_permissions(root, 0700));
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (st.type() == fs::file_type::directory) PR_TRY(set_private_permissions(it->path(), 0700));
    if (st.type() == fs::file_type::regular) PR_TRY(set_private_permissions(it->path(), 0600));
  }
  if (ec) return fail(io_error_text(ec));
  return {};
}

// A staged journal folder with a state file but no journal file (a damaged
// copy) is a backup without a journal: the state would number the restore's
// line after lines that are not there, and every later check of the chain
// would fail. So its state goes and the restore's line begins a new chain.
Status append_restore_event(const fs::path& journal_dir, std::string_view summary,
                            std::string_view audit_json) {
  if (!exists_no_follow(journal_dir / kJournalFileName)) {
    PR_TRY(remove_path_if_exists(journal_dir / kJournalStateFileName));
  }
  return append_audit_journal_event_to_dir_with_key(journal_dir, "restore", "backup", 0, summary,
                                                    "", audit_json, std::nullopt);
}

}  // namespace

Status stage_backup_file_entries(const fs::path& target, std::vector<BackupFileEntry> entries) {
  PR_TRY(create_folder(target));
  for (auto& entry : entries) {
    if (is_unsafe_entry_path(entry.relative_path)) return fail(kUnsafeBackupPathText);
    fs::path file = target / entry.relative_path;
    PR_TRY(create_folder(file.parent_path()));
    PR_TRY(write_file_durably(file, entry.bytes, 0600));
    std::string().swap(entry.bytes);  // consumed: memory back as we go
  }
  return {};
}

Status stage_directory_from_optional_source(const fs::path& source, const fs::path& target) {
  PR_TRY(create_folder(target));
  std::error_code ec;
  fs::file_status st = fs::symlink_status(source, ec);
  if (ec || st.type() == fs::file_type::not_found) return {};
  return copy_dir_recursive(source, target);
}

namespace {

// What the program itself creates: its tables (SQLite's own "sqlite_" ones
// aside) and its user_version, read from a fresh in-memory database so the
// list can never fall behind the schema. Costs one schema creation per
// restore.
struct ProgramLayout {
  std::set<std::string> tables;
  std::int64_t user_version = 0;
};

Result<std::int64_t> user_version_of(Db& db) {
  PR_ASSIGN(Stmt st, db.prepare("PRAGMA user_version"));
  PR_ASSIGN(bool row, st.step());
  if (!row) return fail(kNoRowsText);
  return st.col_i64(0);
}

Result<std::set<std::string>> table_names_of(Db& db) {
  PR_ASSIGN(Stmt st, db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
  std::set<std::string> names;
  for (;;) {
    PR_ASSIGN(bool row, st.step());
    if (!row) break;
    PR_ASSIGN(std::string name, st.col_text(0));
    names.insert(std::move(name));
  }
  return names;
}

Result<ProgramLayout> program_layout() {
  PR_ASSIGN(Db fresh, Db::open(":memory:"));
  PR_TRY(init_database(fresh));
  ProgramLayout layout;
  PR_ASSIGN(layout.tables, table_names_of(fresh));
  PR_ASSIGN(layout.user_version, user_version_of(fresh));
  return layout;
}

// Before anything is written to the staged file (its migration included):
// a trigger or view would run code of the backup's author inside this
// restore (the restore row fires AFTER INSERT triggers) and stay installed;
// a newer layout cannot be read safely. Errors reading the schema mean
// SQLite cannot use the file at all.
Status check_staged_database_before_migration(Db& db, const ProgramLayout& layout) {
  auto objects = [&]() -> Result<std::vector<std::pair<std::string, std::string>>> {
    PR_ASSIGN(Stmt st, db.prepare("SELECT type, name FROM sqlite_schema ORDER BY rowid"));
    std::vector<std::pair<std::string, std::string>> out;
    for (;;) {
      PR_ASSIGN(bool row, st.step());
      if (!row) break;
      PR_ASSIGN(std::string type, st.col_text(0));
      PR_ASSIGN(std::string name, st.col_text(1));
      out.emplace_back(std::move(type), std::move(name));
    }
    return out;
  }();
  if (!objects) return fail(kStagedOpenFailedPrefix + objects.error());
  if (objects->empty()) return fail(kStagedDatabaseEmptyText);
  for (const auto& [type, name] : *objects) {
    if (type == "trigger" || type == "view") {
      return fail(std::string(kRestoreRefusedPrefix) + "its database holds a " + type + " (\"" +
                  name + "\") that Pennaroy never creates.");
    }
  }
  auto version = user_version_of(db);
  if (!version) return fail(kStagedOpenFailedPrefix + version.error());
  if (*version > layout.user_version) {
    return fail(std::string(kRestoreRefusedPrefix) +
                "its database was written by a newer version "
                "of Pennaroy (layout version " +
                std::to_string(*version) + ").");
  }
  return {};
}

// After the migration: only the program's tables, the church profile and at
// least one active Admin, so the installed books are a church someone can
// sign in to (first-run setup refuses a church that has a profile).
Status check_staged_database_after_migration(Db& db, const ProgramLayout& layout) {
  PR_ASSIGN(std::set<std::string> tables, table_names_of(db));
  for (const auto& name : tables) {
    if (!layout.tables.contains(name)) {
      return fail(std::string(kRestoreRefusedPrefix) + "its database holds a table (\"" + name +
                  "\") that Pennaroy never creates.");
    }
  }
  auto count = [&](const char* sql) -> Result<std::int64_t> {
    PR_ASSIGN(Stmt st, db.prepare(sql));
    PR_ASSIGN(bool row, st.step());
    if (!row) return fail(kNoRowsText);
    return st.col_i64(0);
  };
  PR_ASSIGN(std::int64_t profiles, count("SELECT COUNT(*) FROM church_profile WHERE id = 1"));
  if (profiles == 0) return fail(kStagedNoProfileText);
  PR_ASSIGN(std::int64_t admins,
            count("SELECT COUNT(*) FROM users WHERE role = 'Admin' AND is_active = 1"));
  if (admins == 0) return fail(kStagedNoAdminText);
  return {};
}

}  // namespace

Status finalize_staged_restore_database(const fs::path& staged_database,
                                        const fs::path& staged_journal, std::string_view summary,
                                        std::string_view after_json) {
  PR_ASSIGN(ProgramLayout layout, program_layout());
  auto db = Db::open(staged_database);
  if (!db) return fail(kStagedOpenFailedPrefix + db.error());
  PR_TRY(check_staged_database_before_migration(*db, layout));
  if (auto init = init_database(*db); !init) return fail(kStagedMigrateFailedPrefix + init.error());
  PR_TRY(check_staged_database_after_migration(*db, layout));
  PR_TRY(verify_database_file_integrity(*db));
  PR_TRY(check_journal_matches_database(*db, staged_journal));
  {
    auto st = db->prepare(
        "INSERT INTO audit_logs (action, entity_type, entity_id, summary, after_json) VALUES "
        "('restore', 'backup', 0, ?1, ?2)");
    Status inserted = st ? st->bind_all(summary, after_json) : fail(st.error());
    if (inserted) inserted = st->run();
    if (!inserted) return fail(kRestoreRowFailedPrefix + inserted.error());
  }
  PR_TRY(verify_database_file_integrity(*db));
  // Closed (and so committed to disk with SQLite's own syncs) on every path
  // by the destructor; checked here on success.
  return db->close_checked();
}

Status stage_local_restore(const fs::path& backup_database, const RestoreStagingPaths& paths,
                           std::string_view audit_json, const fs::path& backup_folder) {
  PR_TRY(create_folder(paths.staged_database.parent_path()));
  // The database file alone: side files lying beside it are not staged.
  PR_TRY(copy_file_durably(backup_database, paths.staged_database));
  PR_TRY(stage_directory_from_optional_source(backup_folder / kLogosDirName, paths.staged_logos));
  // The journal is staged before the database is finalised, which checks
  // that the two belong together.
  PR_TRY(stage_directory_from_optional_source(backup_folder / kJournalDirName,
                                              paths.staged_audit_journal));
  PR_TRY(finalize_staged_restore_database(paths.staged_database, paths.staged_audit_journal,
                                          kLocalRestoreSummary, audit_json));
  PR_TRY(append_restore_event(paths.staged_audit_journal, kLocalRestoreSummary, audit_json));
  PR_TRY(make_tree_private(paths.staging_dir));
  return sync_path(paths.staging_dir);
}

namespace {

// What follows the staged files of an encrypted restore, however they were
// written: the database checked and given its restore row, the event.
Status finish_encrypted_staging(const RestoreStagingPaths& paths, std::string_view audit_json) {
  PR_TRY(finalize_staged_restore_database(paths.staged_database, paths.staged_audit_journal,
                                          kEncryptedRestoreSummary, audit_json));
  PR_TRY(append_restore_event(paths.staged_audit_journal, kEncryptedRestoreSummary, audit_json));
  PR_TRY(make_tree_private(paths.staging_dir));
  return sync_path(paths.staging_dir);
}

}  // namespace

Status stage_encrypted_restore(EncryptedBackupPayload payload, const RestoreStagingPaths& paths,
                               std::string_view audit_json) {
  PR_TRY(create_folder(paths.staged_database.parent_path()));
  PR_TRY(write_file_durably(paths.staged_database, payload.database, 0600));
  std::string().swap(payload.database);
  PR_TRY(stage_backup_file_entries(paths.staged_logos, std::move(payload.logos)));
  PR_TRY(stage_backup_file_entries(paths.staged_audit_journal, std::move(payload.audit_journal)));
  return finish_encrypted_staging(paths, audit_json);
}

namespace {

// Writes the payload's parts straight into the staging folder as the reader
// meets them: the database into staged_database, each entry into a hidden
// file of the staging folder, renamed to its place once its relativePath is
// known and checked (the key may follow the bytes). So an entry is held in
// memory only a batch at a time, whatever its size.
class StagingReceiver : public PayloadReceiver {
 public:
  explicit StagingReceiver(const RestoreStagingPaths& paths) : paths_(paths) {}
  ~StagingReceiver() override {
    if (database_fd_ >= 0) ::close(database_fd_);
    if (entry_fd_ >= 0) ::close(entry_fd_);
  }
  StagingReceiver(const StagingReceiver&) = delete;
  StagingReceiver& operator=(const StagingReceiver&) = delete;

  // The folders exist even for empty lists.
  Status begin() {
    PR_TRY(create_folder(paths_.staged_database.parent_path()));
    PR_TRY(create_folder(paths_.staged_logos));
    return create_folder(paths_.staged_audit_journal);
  }
  Status begin_database() override {
    database_fd_ =
        ::open(paths_.staged_database.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (database_fd_ < 0) return fail(io_error_text(errno));
    return {};
  }
  Status database_bytes(std::string_view bytes) override { return write_all(database_fd_, bytes); }
  // The database file made durable and closed before anything opens it.
  Status finish_database() {
    if (database_fd_ < 0) return begin_database_and_close();
    int fd = std::exchange(database_fd_, -1);
    int rc = ::fsync(fd);
    int err = errno;
    if (::close(fd) != 0 && rc == 0) {
      rc = -1;
      err = errno;
    }
    if (rc != 0) return fail(io_error_text(err));
    return {};
  }
  Status begin_entry(BackupList list) override {
    list_ = list;
    entry_temp_ = paths_.staging_dir / (".entry-" + std::to_string(entries_++) + ".partial");
    entry_fd_ = ::open(entry_temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (entry_fd_ < 0) return fail(io_error_text(errno));
    return {};
  }
  Status entry_bytes(std::string_view bytes) override { return write_all(entry_fd_, bytes); }
  Status end_entry(std::string relative_path) override {
    int fd = std::exchange(entry_fd_, -1);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return fail(io_error_text(err));
    if (is_unsafe_entry_path(relative_path)) return fail(kUnsafeBackupPathText);
    fs::path root = list_ == BackupList::Logos ? paths_.staged_logos : paths_.staged_audit_journal;
    fs::path file = root / relative_path;
    PR_TRY(create_folder(file.parent_path()));
    PR_TRY(rename_path(entry_temp_, file));
    return sync_parent(file);
  }

 private:
  Status begin_database_and_close() {
    PR_TRY(begin_database());
    return finish_database();
  }
  const RestoreStagingPaths& paths_;
  int database_fd_ = -1;
  int entry_fd_ = -1;
  std::size_t entries_ = 0;
  BackupList list_ = BackupList::Logos;
  fs::path entry_temp_;
};

// A private file for the decrypted stream, with no name when the file
// system allows it (so nothing of it survives a crash); otherwise a hidden
// name that is removed at once and that start-up also clears.
Result<int> open_private_temporary_file(const fs::path& data_dir) {
#ifdef O_TMPFILE
  int fd = ::open(data_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  fs::path named = data_dir / (std::string(kDecryptedTempPrefix) + random_uuid_v4() +
                               std::string(kDecryptedTempSuffix));
  int named_fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (named_fd < 0) return fail(io_error_text(errno));
  ::unlink(named.c_str());
  return named_fd;
}

struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// How much the payload may inflate to: a fixed multiple of the file's size
// (never below a floor, for small churches whose mostly empty pages pack
// tightly), and never more than the free space of the data folder's disk.
struct InflateCeiling {
  std::uint64_t bytes = 0;
  std::string text;
};

InflateCeiling inflate_ceiling(std::uint64_t file_size, const fs::path& data_dir) {
  std::uint64_t by_size = std::max<std::uint64_t>(
      kMinInflateCeilingBytes,
      file_size > UINT64_MAX / kMaxInflateRatio ? UINT64_MAX : file_size * kMaxInflateRatio);
  struct statvfs vfs {};
  if (::statvfs(data_dir.c_str(), &vfs) == 0) {
    std::uint64_t free_bytes =
        static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
    if (free_bytes < by_size) return {free_bytes, kRestoreNoSpaceText};
  }
  return {by_size, kBackupInflatesTooFarText};
}

}  // namespace

// ---------------------------------------------------------------------------
// Install

namespace {

// One rename made durable: both folders synchronised before the next step.
Status durable_rename(const fs::path& from, const fs::path& to) {
  PR_TRY(rename_path(from, to));
  PR_TRY(sync_parent(to));
  return sync_parent(from);
}

// Moves every live item to the safety folder and each staged one into place,
// in the order of restore_item_names().
Status move_items(const fs::path& data_dir, const RestoreStagingPaths& paths) {
  for (const std::string& name : restore_item_names()) {
    fs::path live = data_dir / name;
    if (exists_no_follow(live)) {
      PR_TRY(create_folder(paths.safety_dir));
      PR_TRY(set_private_permissions(paths.safety_dir, 0700));
      PR_TRY(remove_path_if_exists(paths.safety_dir / name));
      PR_TRY(durable_rename(live, paths.safety_dir / name));
      PENNAROY_FAULT_POINT("restore_moved_to_safety");
    }
    fs::path staged = paths.staging_dir / name;
    if (name == kDatabaseFileName || name == kLogosDirName || name == kJournalDirName) {
      PR_TRY(durable_rename(staged, live));
      PENNAROY_FAULT_POINT("restore_moved_into_place");
    }
  }
  return {};
}

}  // namespace

Status apply_staged_restore(Db& live, const fs::path& data_dir, const RestoreStagingPaths& paths) {
  fs::path live_database = data_dir / kDatabaseFileName;
  if (paths.staged_database.filename() != kDatabaseFileName) {
    return fail(kInstallFailedPrefix + std::string("Database path is missing a UTF-8 file name."));
  }
  // A no-op without a write-ahead log; it answers a row either way.
  if (auto checkpoint = live.prepare("PRAGMA wal_checkpoint(TRUNCATE);")) (void)checkpoint->run();

  InstallRecord record;
  record.staging_name = paths.staging_dir.filename().native();
  record.safety_name = paths.safety_dir.filename().native();
  for (const std::string& name : restore_item_names()) {
    if (exists_no_follow(data_dir / name)) record.existed.push_back(name);
  }
  // The record is on disk before the first move, so a crash from here on is
  // undone (or finished) by the next start-up.
  PR_TRY(write_install_record(data_dir, record));
  // Nothing may keep the live file open while it moves: every statement must
  // already be finalised and the close must succeed.
  if (auto closed = live.close_checked(); !closed) {
    (void)remove_install_record(data_dir);
    return fail(closed.error());
  }
  PENNAROY_FAULT_POINT("restore_before_moves");

  std::string failure;
  if (auto moved = move_items(data_dir, paths); !moved) {
    failure = kInstallFailedPrefix + moved.error();
  } else {
    auto opened = open_validated_app_connection(live_database);
    if (opened) {
      PENNAROY_FAULT_POINT("restore_before_validated_record");
      record.validated = true;
      if (auto marked = write_install_record(data_dir, record); !marked) {
        log_warn("Could not record the finished restore install: " + marked.error());
      }
      live = std::move(*opened);
      PENNAROY_FAULT_POINT("restore_after_validated_record");
      if (auto removed = remove_path_if_exists(paths.staging_dir); !removed) {
        log_warn("Could not remove the restore staging folder: " + removed.error());
      }
      if (auto removed = remove_install_record(data_dir); !removed) {
        log_warn("Could not remove the restore install record: " + removed.error());
      }
      return {};
    }
    failure = kValidationFailedPrefix + opened.error();
  }

  // Roll back: every previous item back in place, every restored one gone.
  if (auto undone = roll_back_install(data_dir, record); undone) {
    (void)remove_path_if_exists(paths.staging_dir);
    (void)remove_path_if_exists(paths.safety_dir);
    (void)remove_install_record(data_dir);
  } else {
    // The safety folder holds the only copy of what could not be moved back:
    // it stays, and so does the record, so the next start-up tries again.
    log_warn("Restore rollback could not move every item back; the previous data is kept in " +
             utf8_lossy(paths.safety_dir.native()) + ": " + undone.error());
  }
  // Reopen the previous database, but never create an empty one in its place.
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(live_database, ec))) {
    return fail("The previous database could not be put back in place; it is kept in " +
                utf8_lossy(paths.safety_dir.native()) + ". Restart Pennaroy to recover it.");
  }
  auto reopened = open_validated_app_connection(live_database);
  if (!reopened) return fail(reopened.error());
  live = std::move(*reopened);
  return fail(failure);
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Install, journal location, flush of the backup's pending events, sessions.
Status install_and_finish(AppState& state, const fs::path& data_dir,
                          const RestoreStagingPaths& paths) {
  {
    PR_ASSIGN(auto db, state.db.lock());
    PR_TRY(apply_staged_restore(*db, data_dir, paths));
  }
  PENNAROY_FAULT_POINT("restore_after_install");
  {
    PR_ASSIGN(auto journal, state.journal.lock());
    *journal = data_dir / kJournalDirName;
  }
  {
    PR_ASSIGN(auto db, state.db.lock());
    if (auto flushed = flush_pending_audit_journal_events(*db, state.journal); !flushed) {
      log_warn(kRestoredPendingEventsWarning + flushed.error());
    }
  }
  PR_ASSIGN(auto sessions, state.sessions.lock());
  sessions->clear();
  return {};
}

struct RestoreTarget {
  fs::path data_dir;
  RestoreStagingPaths paths;
};

Result<RestoreTarget> prepare_restore_target(const AppHandle& app, std::string_view label) {
  PR_ASSIGN(fs::path data_dir, app.app_data_dir());
  PR_TRY(create_folder(data_dir));
  fs::path live_database = data_dir / kDatabaseFileName;
  PR_ASSIGN(RestoreStagingPaths paths,
            create_restore_staging_paths(data_dir, live_database, label));
  return RestoreTarget{std::move(data_dir), std::move(paths)};
}

Status staged_or_removed(Status staged, const RestoreStagingPaths& paths) {
  if (!staged) (void)remove_path_if_exists(paths.staging_dir);
  return staged;
}

// A folder backup that was stopped while it was written: still under its
// working name, or (a copy under any name) still holding the marker that
// the backup removes last. It may already hold a sound database copy, but
// the journal or logos may be missing or half copied.
bool is_unfinished_backup_folder(const fs::path& folder) {
  return is_partial_backup_folder_name(last_component_text(folder, "")) ||
         exists_no_follow(folder / kBackupUnfinishedMarkerName);
}

bool is_regular_file_no_follow(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular && !ec;
}

}  // namespace

Result<std::string> restore_local_backup(std::string_view backup_dir,
                                         std::string_view session_token, const AppHandle& app,
                                         AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  fs::path folder(trim(backup_dir));
  if (folder.empty()) return fail(kChooseBackupDirText);
  if (auto refused = path_argument_refusal("restore_local_backup", "backupDir", folder.native())) {
    return fail(*refused);
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || ec) return fail(kChooseBackupDirText);
  if (is_unfinished_backup_folder(folder)) return fail(kUnfinishedBackupText);
  fs::path database;
  for (const char* name : {kBackupDatabaseFileName, kDatabaseFileName}) {
    // A link in place of the database would reach outside the backup.
    if (is_regular_file_no_follow(folder / name)) {
      database = folder / name;
      break;
    }
  }
  if (database.empty()) return fail(kNoBackupDatabaseText);
  PR_ASSIGN(RestoreTarget target, prepare_restore_target(app, "local"));
  std::string audit_json = local_restore_audit_json(database, folder, target.paths.safety_dir);
  PR_TRY(staged_or_removed(stage_local_restore(database, target.paths, audit_json, folder),
                           target.paths));
  PENNAROY_FAULT_POINT("restore_staged");
  PR_TRY(install_and_finish(state, target.data_dir, target.paths));
  return std::string(kLocalRestoredText);
}

Result<std::string> restore_encrypted_backup(std::string_view backup_file,
                                             std::string_view password,
                                             std::string_view session_token, const AppHandle& app,
                                             AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  if (!backup_password_long_enough(password)) return fail(kBackupPasswordTooShortText);
  fs::path file(trim(backup_file));
  if (file.empty()) return fail(kChooseBackupFileText);
  if (auto refused =
          path_argument_refusal("restore_encrypted_backup", "backupFile", file.native())) {
    return fail(*refused);
  }
  std::error_code ec;
  if (!fs::is_regular_file(file, ec) || ec) return fail(kChooseBackupFileText);
  FdGuard source{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (source.fd < 0) return fail(io_error_text(errno));
  PR_ASSIGN(RestoreTarget target, prepare_restore_target(app, "encrypted"));

  // Decrypted whole into a private file first: the tag is checked before
  // any byte is inflated, so a wrong password or a changed byte answers the
  // decryption text and never a decoder or JSON error. Then inflated and
  // read from that file into the staging folder as a stream.
  PR_ASSIGN(int temp_fd, open_private_temporary_file(target.data_dir));
  FdGuard gzip{temp_fd};
  PR_TRY(decrypt_backup_file_to(source.fd, password, gzip.fd));
  PENNAROY_FAULT_POINT("restore_decrypted");
  struct stat file_stat {};
  if (::fstat(source.fd, &file_stat) != 0) return fail(io_error_text(errno));
  ::close(std::exchange(source.fd, -1));
  InflateCeiling ceiling =
      inflate_ceiling(static_cast<std::uint64_t>(file_stat.st_size), target.data_dir);
  if (::lseek(gzip.fd, 0, SEEK_SET) != 0) return fail(io_error_text(errno));

  StagingReceiver receiver(target.paths);
  Status staged = receiver.begin();
  Result<PayloadHeader> header = PayloadHeader{};
  if (staged) {
    header = read_backup_payload_stream(gzip.fd, ceiling.bytes, ceiling.text, receiver);
    if (!header) staged = fail(header.error());
  }
  ::close(std::exchange(gzip.fd, -1));  // its disk space back before the install
  if (staged && header->version != 1 && header->version != 2) {
    staged = fail(kUnsupportedBackupVersionText);
  }
  if (staged) staged = receiver.finish_database();
  if (staged) {
    std::string audit_json =
        encrypted_restore_audit_json(file, header->version, target.paths.safety_dir);
    staged = finish_encrypted_staging(target.paths, audit_json);
  }
  PR_TRY(staged_or_removed(staged, target.paths));
  PENNAROY_FAULT_POINT("restore_staged");
  PR_TRY(install_and_finish(state, target.data_dir, target.paths));
  return std::string(kEncryptedRestoredText);
}

}  // namespace pennaroy
