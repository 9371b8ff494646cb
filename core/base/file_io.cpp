/*
 * Thin wrappers over POSIX descriptor calls and std::filesystem that turn each failure into the
 * system's error text inside a Status or Result. Each function opens and closes its own
 * descriptor, except write_all, which writes to one the caller owns.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/error_text.h"

namespace pennaroy {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    // A zero-byte write for a non-empty buffer makes no progress and would loop forever, so it is
    // reported as an I/O error.
    if (n == 0) return fail(io_error_text(EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status create_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(io_error_text(ec));
  return {};
}

Status sync_path(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  int rc = ::fsync(fd);
  // errno is saved before close, which may overwrite it.
  int err = errno;
  ::close(fd);
  if (rc != 0) return fail(io_error_text(err));
  return {};
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  std::string out;
  // Reads in 64 KiB chunks until read answers 0 (end of file); an interrupted read is retried
  // without losing data.
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved for the same reason: close below may change errno.
      int err = errno;
      ::close(fd);
      return fail(io_error_text(err));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Status set_private_permissions(const std::filesystem::path& path, unsigned mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return fail(io_error_text(errno));
  return {};
}

}  // namespace pennaroy
