#pragma once
// Consistent copies of the live database and the checks every copy passes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kBackupPathNotUtf8Text = "Backup database path must be valid UTF-8.";
inline constexpr const char* kConsistentCopyFailedPrefix =
    "Could not create a consistent database backup: ";
inline constexpr const char* kBackupOpenFailedPrefix = "Backup database could not be opened: ";
inline constexpr const char* kIntegrityCannotRunPrefix =
    "Could not run backup database integrity check: ";
inline constexpr const char* kIntegrityFailedPrefix = "Backup database failed integrity check: ";
inline constexpr const char* kForeignKeyCannotRunPrefix =
    "Could not run backup database foreign key check: ";
inline constexpr const char* kForeignKeyFailedText =
    "Backup database failed foreign key validation.";

// Transient copies in the data folder: ".pennaroy-backup-{uuid}.sqlite3".
inline constexpr std::string_view kTransientCopyPrefix = ".pennaroy-backup-";
inline constexpr std::string_view kTransientCopySuffix = ".sqlite3";

// integrity_check (first row must read "ok"), then foreign_key_check (no row).
Status verify_database_file_integrity(Db& db);

// VACUUM main INTO the target (made absolute first, so the name is never read
// as a URI), then opens the copy on its own connection and checks it. The
// copy is synchronised to disk when it passes. The caller holds AppDb and has
// no transaction open.
Status write_consistent_database_copy(Db& live, const std::filesystem::path& target);

// A checked copy of the database that exists only as an open file: its name
// in the data folder is removed as soon as it is open, so neither a failure
// nor a crash later on leaves it behind.
class ConsistentDatabaseCopy {
 public:
  ConsistentDatabaseCopy(ConsistentDatabaseCopy&& other) noexcept;
  ConsistentDatabaseCopy& operator=(ConsistentDatabaseCopy&&) = delete;
  ~ConsistentDatabaseCopy();
  std::uint64_t size() const { return size_; }
  // Hands the bytes, in order, to `sink` in chunks.
  Status read(const std::function<Status(std::string_view)>& sink) const;

 private:
  friend Result<ConsistentDatabaseCopy> read_consistent_database_bytes(
      Db&, const std::filesystem::path&);
  ConsistentDatabaseCopy(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Makes a consistent copy under a fresh hidden name in the data folder and
// answers it as an open, already unlinked file. Leftovers of earlier crashed
// runs under that naming pattern are removed first. The caller holds AppDb.
Result<ConsistentDatabaseCopy> read_consistent_database_bytes(
    Db& live, const std::filesystem::path& data_dir);

}  // namespace pennaroy
