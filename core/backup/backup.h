#pragma once
// The two backup commands: a plain folder backup and one encrypted file.
// Neither writes an audit row or a journal event, and neither answers before
// what it wrote is on disk.
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"

namespace pennaroy {

inline constexpr const char* kChooseBackupFolderText =
    "Please choose a valid folder for the backup.";
inline constexpr const char* kChooseEncryptedBackupFolderText =
    "Please choose a valid folder for the encrypted backup.";
// How many backups of each kind one second may have in one destination
// ("pennaroy-backup-<secs>", then "-2" up to this number; the same for
// "pennaroy-encrypted-backup-<secs>.bwbackup", "-2.bwbackup", ...).
inline constexpr int kMaxBackupNamesPerSecond = 1000;
// "{first}" and "{last}" stand for the paths of the first and last names tried.
inline constexpr const char* kBackupNamesTakenText =
    "The backup was not written: every name from {first} to {last} is already taken. Choose "
    "another folder.";
inline constexpr const char* kBackupPendingEventsWarning =
    "Backup contains pending audit-journal events for later recovery: ";
inline constexpr const char* kEncryptedBackupPendingEventsWarning =
    "Encrypted backup contains pending audit-journal events for later recovery: ";

// Written into a folder backup's working folder before anything else, and
// removed as the last step before the folder takes its final name: a folder
// holding it (the working folder, or a copy of it under any name) is a
// backup that was stopped before it was finished.
inline constexpr const char* kBackupUnfinishedMarkerName = "BACKUP-NOT-FINISHED.txt";
inline constexpr const char* kBackupUnfinishedMarkerText =
    "This Pennaroy backup was stopped before it was finished and cannot be restored. Restore a "
    "finished pennaroy-backup-... folder instead.\n";
inline constexpr const char* kBackupFolderChangedText =
    "The backup was not written: files went missing from its folder while it was being written. "
    "Run the backup again.";

inline constexpr const char* kBackupDatabaseFileName = "pennaroy.sqlite3";
inline constexpr const char* kBackupReadmeFileName = "README.txt";
inline constexpr const char* kBackupReadmeText =
    "Pennaroy backup. Keep this folder private. It contains local church financial data, logos, "
    "and the hidden audit journal. It should be restored only from inside the Pennaroy app.\n";

// The input of the encrypted backup and restore: the password, untrimmed.
struct BackupPasswordInput {
  static constexpr std::string_view kName = "BackupPasswordInput";
  static constexpr std::size_t kFields = 1;
  std::string password;
  static Result<BackupPasswordInput> read(const InputReader& r) {
    PR_ASSIGN(std::string password, r.text(0, "password"));
    return BackupPasswordInput{std::move(password)};
  }
};

// Admin only. Builds the backup in a hidden folder of <destination> and
// renames it, complete, to the first free name of pennaroy-backup-<secs>,
// pennaroy-backup-<secs>-2, -3, ...; answers that folder's path.
Result<std::string> create_local_backup(std::string_view destination_dir,
                                        std::string_view session_token, const AppHandle& app,
                                        AppState& state);

// Admin only. Writes <destination>/pennaroy-encrypted-backup-<secs>.bwbackup
// (the first free name of that, "-2.bwbackup", "-3.bwbackup", ...) and
// answers its path. The password is used exactly as given.
Result<std::string> create_encrypted_backup(std::string_view destination_dir,
                                            std::string_view password,
                                            std::string_view session_token, const AppHandle& app,
                                            AppState& state);

}  // namespace pennaroy
