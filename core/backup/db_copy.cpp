#include "backup/db_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "audit/fault_point.h"
#include "backup/files.h"
#include "base/error_text.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace fs = std::filesystem;

namespace pennaroy {

Status verify_database_file_integrity(Db& db) {
  {
    auto st = db.prepare("PRAGMA integrity_check");
    if (!st) return fail(kIntegrityCannotRunPrefix + st.error());
    auto row = st->step();
    if (!row) return fail(kIntegrityCannotRunPrefix + row.error());
    if (!*row) return fail(std::string(kIntegrityCannotRunPrefix) + kNoRowsText);
    auto text = st->col_text(0);
    if (!text) return fail(kIntegrityCannotRunPrefix + text.error());
    // Only the first problem SQLite reports is quoted.
    if (*text != "ok") return fail(kIntegrityFailedPrefix + *text);
  }
  auto st = db.prepare("PRAGMA foreign_key_check");
  if (!st) return fail(kForeignKeyCannotRunPrefix + st.error());
  PR_ASSIGN(bool violation, st->step());
  if (violation) return fail(kForeignKeyFailedText);
  return {};
}

namespace {

Status write_checked_copy(Db& live, const fs::path& target_in, bool durable) {
  std::error_code ec;
  // A relative name such as "file:x" would otherwise reach SQLite as a URI.
  fs::path target = fs::absolute(target_in, ec);
  if (ec) return fail(io_error_text(ec));
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(io_error_text(ec));
  }
  // VACUUM INTO refuses a target that already holds data.
  PR_TRY(remove_path_if_exists(target));
  if (!is_valid_utf8(target.native())) return fail(kBackupPathNotUtf8Text);
  {
    auto st = live.prepare("VACUUM main INTO ?1");
    if (!st) return fail(kConsistentCopyFailedPrefix + st.error());
    if (auto bound = st->bind(1, target.native()); !bound) {
      return fail(kConsistentCopyFailedPrefix + bound.error());
    }
    if (auto ran = st->run(); !ran) return fail(kConsistentCopyFailedPrefix + ran.error());
  }
  PENNAROY_FAULT_POINT("backup_after_vacuum");
  {
    auto copy = Db::open(target);
    if (!copy) return fail(kBackupOpenFailedPrefix + copy.error());
    PR_TRY(verify_database_file_integrity(*copy));
  }
  // VACUUM INTO writes its file without syncing it.
  return durable ? sync_path(target) : Status{};
}

// Removes transient copies a crashed run left in the data folder. Commands
// run one at a time and one process owns the folder, so none is in use.
void remove_leftover_transient_copies(const fs::path& data_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(kTransientCopyPrefix) && name.ends_with(kTransientCopySuffix) &&
        it->symlink_status(ec).type() == fs::file_type::regular) {
      (void)remove_path_if_exists(it->path());
    }
  }
}

}  // namespace

Status write_consistent_database_copy(Db& live, const fs::path& target) {
  return write_checked_copy(live, target, true);
}

ConsistentDatabaseCopy::ConsistentDatabaseCopy(ConsistentDatabaseCopy&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ConsistentDatabaseCopy::~ConsistentDatabaseCopy() {
  if (fd_ >= 0) ::close(fd_);
}

Status ConsistentDatabaseCopy::read(const std::function<Status(std::string_view)>& sink) const {
  std::string buffer(1 << 16, '\0');
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    if (n == 0) return {};
    offset += n;
    PR_TRY(sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
  }
}

Result<ConsistentDatabaseCopy> read_consistent_database_bytes(Db& live, const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return fail(io_error_text(ec));
  remove_leftover_transient_copies(data_dir);
  fs::path temp = data_dir / (std::string(kTransientCopyPrefix) + random_uuid_v4() +
                              std::string(kTransientCopySuffix));
  // Not synchronised: the file is read back at once and never kept.
  Status copied = write_checked_copy(live, temp, false);
  int fd = -1;
  int open_errno = 0;
  if (copied) {
    fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) open_errno = errno;
  }
  // Removed on every path, with the side files SQLite leaves beside a copy
  // it could not finish (a full disk leaves its rollback journal); their own
  // failure does not replace the answer.
  (void)remove_path_if_exists(temp);
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    (void)remove_path_if_exists(temp.native() + side);
  }
  if (!copied) return fail(copied.error());
  if (fd < 0) return fail(io_error_text(open_errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(io_error_text(err));
  }
  return ConsistentDatabaseCopy(fd, static_cast<std::uint64_t>(st.st_size));
}

}  // namespace pennaroy
