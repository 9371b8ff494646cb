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
// "{path}" stands for the backup folder's path.
inline constexpr const char* kBackupFolderNotOwnText =
    "The backup was not written: {path} already exists and is not a folder of this user's own. "
    "Remove it or choose another folder.";
inline constexpr const char* kBackupPendingEventsWarning =
    "Backup contains pending audit-journal events for later recovery: ";
inline constexpr const char* kEncryptedBackupPendingEventsWarning =
    "Encrypted backup contains pending audit-journal events for later recovery: ";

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

// Admin only. Writes <destination>/pennaroy-backup-<secs>/ and answers its path.
Result<std::string> create_local_backup(std::string_view destination_dir,
                                        std::string_view session_token, const AppHandle& app,
                                        AppState& state);

// Admin only. Writes <destination>/pennaroy-encrypted-backup-<secs>.bwbackup
// and answers its path. The password is used exactly as given.
Result<std::string> create_encrypted_backup(std::string_view destination_dir,
                                            std::string_view password,
                                            std::string_view session_token, const AppHandle& app,
                                            AppState& state);

}  // namespace pennaroy
