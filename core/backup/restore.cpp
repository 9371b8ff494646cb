#include "backup/restore.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "access/sessions.h"
#include "audit/fault_point.h"
#include "audit/journal.h"
#include "audit/mutation.h"
#include "base/uuid.h"
#include "backup/backup.h"
#include "backup/db_copy.h"
#include "backup/files.h"
#include "backup/install_record.h"
#include "base/clock.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/data_folder.h"
#include "base/utf8.h"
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
    std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos
                                                                               : slash - start);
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

Status append_restore_event(const fs::path& journal_dir, std::string_view summary,
                            std::string_view audit_json) {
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

Status finalize_staged_restore_database(const fs::path& staged_database, std::string_view summary,
                                        std::string_view after_json) {
  auto db = Db::open(staged_database);
  if (!db) return fail(kStagedOpenFailedPrefix + db.error());
  if (auto init = init_database(*db); !init) return fail(kStagedMigrateFailedPrefix + init.error());
  PR_TRY(verify_database_file_integrity(*db));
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
  PR_TRY(finalize_staged_restore_database(paths.staged_database, kLocalRestoreSummary, audit_json));
  PR_TRY(stage_directory_from_optional_source(backup_folder / kLogosDirName, paths.staged_logos));
  PR_TRY(stage_directory_from_optional_source(backup_folder / kJournalDirName,
                                              paths.staged_audit_journal));
  PR_TRY(append_restore_event(paths.staged_audit_journal, kLocalRestoreSummary, audit_json));
  PR_TRY(make_tree_private(paths.staging_dir));
  return sync_path(paths.staging_dir);
}

Status stage_encrypted_restore(EncryptedBackupPayload payload, const RestoreStagingPaths& paths,
                               std::string_view audit_json) {
  PR_TRY(create_folder(paths.staged_database.parent_path()));
  PR_TRY(write_file_durably(paths.staged_database, payload.database, 0600));
  std::string().swap(payload.database);
  PR_TRY(finalize_staged_restore_database(paths.staged_database, kEncryptedRestoreSummary,
                                          audit_json));
  PR_TRY(stage_backup_file_entries(paths.staged_logos, std::move(payload.logos)));
  PR_TRY(stage_backup_file_entries(paths.staged_audit_journal, std::move(payload.audit_journal)));
  PR_TRY(append_restore_event(paths.staged_audit_journal, kEncryptedRestoreSummary, audit_json));
  PR_TRY(make_tree_private(paths.staging_dir));
  return sync_path(paths.staging_dir);
}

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
  PR_ASSIGN(RestoreStagingPaths paths, create_restore_staging_paths(data_dir, live_database, label));
  return RestoreTarget{std::move(data_dir), std::move(paths)};
}

Status staged_or_removed(Status staged, const RestoreStagingPaths& paths) {
  if (!staged) (void)remove_path_if_exists(paths.staging_dir);
  return staged;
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
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec) || ec) return fail(kChooseBackupDirText);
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
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec) || ec) return fail(kChooseBackupFileText);
  PR_ASSIGN(EncryptedBackupPayload payload, [&]() -> Result<EncryptedBackupPayload> {
    PR_ASSIGN(std::string bytes, read_whole_file(file));
    return decrypt_backup_payload(bytes, password);
  }());
  if (payload.version != 1 && payload.version != 2) return fail(kUnsupportedBackupVersionText);
  PR_ASSIGN(RestoreTarget target, prepare_restore_target(app, "encrypted"));
  std::string audit_json =
      encrypted_restore_audit_json(file, payload.version, target.paths.safety_dir);
  PR_TRY(staged_or_removed(stage_encrypted_restore(std::move(payload), target.paths, audit_json),
                           target.paths));
  PR_TRY(install_and_finish(state, target.data_dir, target.paths));
  return std::string(kEncryptedRestoredText);
}

}  // namespace pennaroy
