#pragma once
// Restores: a backup is staged whole in a hidden folder beside the live
// database (checked, migrated, with its restore row and journal event), then
// swapped in under the database lock while the previous data moves into a
// safety folder; any failure puts the previous data back.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "backup/backup_file.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kUnsafeBackupPathText = "Backup contains an unsafe file path.";
inline constexpr const char* kDatabasePathMissingFileNameText =
    "Database path is missing a file name.";
inline constexpr const char* kStagedOpenFailedPrefix = "Backup database could not be opened: ";
inline constexpr const char* kStagedMigrateFailedPrefix = "Backup database could not be migrated: ";
// A staged database that is not a church this program could have written
// and someone could sign in to.
inline constexpr const char* kRestoreRefusedPrefix = "This backup cannot be restored: ";
inline constexpr const char* kStagedDatabaseEmptyText =
    "This backup cannot be restored: its database is empty.";
inline constexpr const char* kStagedNoProfileText =
    "This backup cannot be restored: its database holds no church profile.";
inline constexpr const char* kStagedNoAdminText =
    "This backup cannot be restored: its database holds no active Admin user, so nobody could "
    "sign in.";
inline constexpr const char* kRestoreRowFailedPrefix =
    "Could not write restore audit log to staged database: ";
inline constexpr const char* kInstallFailedPrefix =
    "Restore failed before the new data was installed. The previous database was kept: ";
inline constexpr const char* kValidationFailedPrefix =
    "Restore failed validation after install and was rolled back: ";
inline constexpr const char* kChooseBackupDirText = "Please choose a valid backup folder.";
inline constexpr const char* kNoBackupDatabaseText =
    "This folder does not contain a Pennaroy backup database.";
inline constexpr const char* kUnfinishedBackupText =
    "This backup cannot be restored: it was stopped before it was finished. Choose a finished "
    "pennaroy-backup-... folder.";
inline constexpr const char* kChooseBackupFileText = "Please choose a valid encrypted backup file.";
inline constexpr const char* kLocalRestoredText = "Backup restored. Please log in again.";
inline constexpr const char* kEncryptedRestoredText =
    "Encrypted backup restored. Please log in again.";
inline constexpr const char* kLocalRestoreSummary = "Local backup restored";
inline constexpr const char* kEncryptedRestoreSummary = "Encrypted backup restored";
inline constexpr const char* kRestoredPendingEventsWarning =
    "Restored audit journal contains events pending recovery: ";

// The decrypted stream of an encrypted restore, where the file system
// cannot hold an unnamed file: ".pennaroy-restore-{uuid}.partial" in the
// data folder, removed as soon as it is open.
inline constexpr std::string_view kDecryptedTempPrefix = ".pennaroy-restore-";
inline constexpr std::string_view kDecryptedTempSuffix = ".partial";

// The ceiling on an encrypted payload's inflated size. The writer's JSON
// of the books deflates about 5:1 to 8:1; a small church's mostly empty
// pages pack far tighter, hence the floor.
inline constexpr std::uint64_t kMaxInflateRatio = 64;
inline constexpr std::uint64_t kMinInflateCeilingBytes = 256ull << 20;
inline constexpr const char* kBackupInflatesTooFarText =
    "This backup unpacks to far more data than a Pennaroy backup of its size can hold; the file is "
    "damaged or was not made by Pennaroy.";
inline constexpr const char* kRestoreNoSpaceText =
    "There is not enough free disk space in the data folder to restore this backup.";

struct RestoreStagingPaths {
  std::filesystem::path staging_dir;
  std::filesystem::path staged_database;
  std::filesystem::path staged_logos;
  std::filesystem::path staged_audit_journal;
  std::filesystem::path safety_dir;
  std::filesystem::path safety_database;
  std::filesystem::path safety_logos;
  std::filesystem::path safety_audit_journal;
};

// ".restore-staging-{label}-{secs}-{uuid}" and "restore-safety-{label}-{secs}-{uuid}"
// in the data folder; nothing is created.
Result<RestoreStagingPaths> create_restore_staging_paths(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& live_database,
                                                         std::string_view label);

// The after-images of the restore row: keys in byte order.
std::string local_restore_audit_json(const std::filesystem::path& database_file,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& safety_dir);
std::string encrypted_restore_audit_json(const std::filesystem::path& backup_file,
                                         std::uint32_t version,
                                         const std::filesystem::path& safety_dir);

// Writes each entry below `target` (created even for no entries). A path
// that is absolute, has a ".." component or holds a NUL byte is refused
// before anything of it is written; entries before it stay written.
Status stage_backup_file_entries(const std::filesystem::path& target,
                                 std::vector<BackupFileEntry> entries);
// Creates `target`, then copies the tree at `source` into it when there is one.
Status stage_directory_from_optional_source(const std::filesystem::path& source,
                                            const std::filesystem::path& target);
// Migrates and checks the staged database, checks that the staged journal
// belongs with it (backup/journal_match.h), and writes the restore row into it.
Status finalize_staged_restore_database(const std::filesystem::path& staged_database,
                                        const std::filesystem::path& staged_journal,
                                        std::string_view summary, std::string_view after_json);

Status stage_local_restore(const std::filesystem::path& backup_database,
                           const RestoreStagingPaths& paths, std::string_view audit_json,
                           const std::filesystem::path& backup_folder);
Status stage_encrypted_restore(EncryptedBackupPayload payload, const RestoreStagingPaths& paths,
                               std::string_view audit_json);

// Swaps the staged data into the data folder (database, logos, journal
// folder). `live` is the connection inside the held AppDb lock; it is closed
// first and replaced by the new connection, by the reopened previous one
// after a rollback, or left closed when even that reopen fails (every later
// database command then answers an error until the program restarts).
Status apply_staged_restore(Db& live, const std::filesystem::path& data_dir,
                            const RestoreStagingPaths& paths);

// Admin only. Both answer their success text or one error text. A folder
// backup that was stopped before it was finished (its working name, or the
// unfinished marker inside) is refused before anything is read from it.
Result<std::string> restore_local_backup(std::string_view backup_dir,
                                         std::string_view session_token, const AppHandle& app,
                                         AppState& state);
Result<std::string> restore_encrypted_backup(std::string_view backup_file,
                                             std::string_view password,
                                             std::string_view session_token, const AppHandle& app,
                                             AppState& state);

}  // namespace pennaroy
