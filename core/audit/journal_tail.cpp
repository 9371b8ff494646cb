// The journal's tail repair. A kill during an append can leave a line
// without its line feed; before the next append (and before a flush searches
// the file for its events' keys) the end of the file is settled: a torn line
// is cut back, a whole entry that only lacks its line feed gets one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <string>

#include "audit/journal.h"
#include "audit/journal_internal.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace pennaroy {

using namespace journal_detail;

namespace {

// The bytes after the last line feed of the open journal file of `size`
// bytes, read backwards in blocks; `start` receives their offset.
Result<std::string> read_unterminated_tail(int fd, off_t size, off_t& start) {
  constexpr off_t kBlock = off_t{64} * 1024;
  std::string tail;
  start = size;
  // Nearly always the file ends with a line feed: one byte tells.
  if (size > 0) {
    char last = 0;
    ssize_t n;
    do {
      n = ::pread(fd, &last, 1, size - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail(io_error_text(errno));
    if (n == 1 && last == '\n') return tail;
  }
  while (start > 0) {
    off_t from = start > kBlock ? start - kBlock : 0;
    std::string block(static_cast<std::size_t>(start - from), '\0');
    std::size_t got = 0;
    while (got < block.size()) {
      ssize_t n =
          ::pread(fd, block.data() + got, block.size() - got, from + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(io_error_text(errno));
      if (n == 0) return fail(io_error_text(EIO));
      got += static_cast<std::size_t>(n);
    }
    std::size_t feed = block.rfind('\n');
    if (feed != std::string::npos) {
      tail.insert(0, block, feed + 1);
      start = from + static_cast<off_t>(feed) + 1;
      return tail;
    }
    tail.insert(0, block);
    start = from;
  }
  return tail;
}

}  // namespace

namespace journal_detail {

// Settles the end of the open journal file before a line is appended and
// answers its size afterwards. A kill while a line is being written can
// leave its first part without a line feed: an unterminated tail that does
// not parse as a whole journal entry is such a torn append and is cut back
// to the last line feed (its event is still pending and is appended whole).
// A tail that parses as a whole entry only lacks its line feed and gets one,
// whatever the state file says: it may be the only copy of a committed
// event, and the key search that follows decides whether that event is still
// pending. Nothing else is ever cut.
Result<off_t> settle_journal_tail(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(io_error_text(errno));
  if (st.st_size == 0) return st.st_size;
  off_t start = 0;
  PR_ASSIGN(std::string tail, read_unterminated_tail(fd, st.st_size, start));
  assert(start <= st.st_size && tail.size() == static_cast<std::size_t>(st.st_size - start));
  if (tail.empty()) return st.st_size;
  const bool whole_entry = parse_audit_journal_entry(trim(tail)).has_value();
  if (whole_entry) {
    PR_TRY(write_all(fd, "\n"));
  } else if (::ftruncate(fd, start) != 0) {
    return fail(io_error_text(errno));
  }
  if (::fdatasync(fd) != 0) return fail(io_error_text(errno));
  return whole_entry ? st.st_size + 1 : start;
}

// Settles the tail of an existing journal file (see settle_journal_tail).
Status settle_journal_file_tail(const fs::path& dir) {
  int fd = ::open(journal_file(dir).c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Status{} : fail(io_error_text(errno));
  FdCloser closer{fd};
  PR_TRY(settle_journal_tail(fd));
  return {};
}

}  // namespace journal_detail

}  // namespace pennaroy
