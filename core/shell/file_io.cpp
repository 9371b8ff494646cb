/*
 * Writes a buffer to a file descriptor in full, looping over partial writes.
 */
#include "shell/file_io.h"

#include <unistd.h>

#include <cerrno>

#include "shell/error_text.h"

namespace pennaroy {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    // remove_prefix(0) makes no progress, so without this a zero-byte write would repeat forever;
    // it is reported as EIO.
    if (n == 0) return fail(io_error_text(EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace pennaroy
