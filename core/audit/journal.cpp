// The journal file and its state file: the line stream reader, the state
// file's read and its synchronised replacement, and the append that writes
// one hash-chained line and rolls the state forward. The hashing, the line
// reader, the tail repair, the key cache and the outbox flush have files of
// their own beside this one (journal_*.cpp).
#include "audit/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <limits>
#include <memory>

#include "audit/fault_point.h"
#include "audit/journal_internal.h"
#include "base/clock.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace fs = std::filesystem;

namespace pennaroy {

using namespace journal_detail;

namespace journal_detail {

fs::path journal_file(const fs::path& dir) { return dir / kJournalFileName; }
fs::path state_file(const fs::path& dir) { return dir / kJournalStateFileName; }

bool can_stat(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace journal_detail

namespace {

// Writes the line. Crash tests stop halfway at "mid_line_write", as a kill
// during the write of a large line does.
Status write_journal_line(int fd, std::string_view line) {
#ifdef PENNAROY_AUDIT_FAULT_POINTS
  std::string_view first = line.substr(0, line.size() / 2);
  PR_TRY(write_all(fd, first));
  PENNAROY_FAULT_POINT("mid_line_write");
  line.remove_prefix(first.size());
#endif
  return write_all(fd, line);
}

// Where the stream reader hands over a line: CR before the line feed dropped,
// the line checked as UTF-8 (a line feed is never part of a multi-byte
// sequence, so checking line by line checks the file). After a failure of
// `visit` the lines are only checked.
Status deliver_journal_line(std::string_view line, std::uint64_t number,
                            const JournalLineVisitor& visit, Status& visited) {
  if (!is_valid_utf8(line)) return fail("stream did not contain valid UTF-8");
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (visited) visited = visit(number, line);
  return {};
}

}  // namespace

namespace journal_detail {

// Streams the open journal file from its start through a fixed buffer.
Status read_journal_lines_fd(int fd, const JournalLineVisitor& visit) {
  constexpr std::size_t kBuffer = std::size_t{256} * 1024;
  const std::unique_ptr<char[]> buffer(new char[kBuffer]);
  std::string carry;  // the start of a line that runs past the buffer
  std::uint64_t number = 0;
  Status visited;
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buffer.get(), kBuffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(io_error_text(errno));
    if (n == 0) break;
    offset += n;
    std::string_view chunk(buffer.get(), static_cast<std::size_t>(n));
    for (;;) {
      const std::size_t feed = chunk.find('\n');
      if (feed == std::string_view::npos) {
        carry.append(chunk);
        break;
      }
      if (carry.empty()) {
        PR_TRY(deliver_journal_line(chunk.substr(0, feed), ++number, visit, visited));
      } else {
        carry.append(chunk.substr(0, feed));
        PR_TRY(deliver_journal_line(carry, ++number, visit, visited));
        carry.clear();
      }
      chunk.remove_prefix(feed + 1);
    }
  }
  if (!carry.empty()) PR_TRY(deliver_journal_line(carry, ++number, visit, visited));
  return visited;
}

}  // namespace journal_detail

Result<bool> read_audit_journal_lines(const fs::path& dir, const JournalLineVisitor& visit) {
  fs::path path = journal_file(dir);
  if (!can_stat(path)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  FdCloser closer{fd};
  PR_TRY(read_journal_lines_fd(fd, visit));
  return true;
}

Result<AuditJournalStateSnapshot> read_audit_journal_state(const fs::path& dir) {
  fs::path path = state_file(dir);
  if (!can_stat(path)) return AuditJournalStateSnapshot{};
  PR_ASSIGN(std::string bytes, read_whole_file(path));
  return parse_audit_journal_state(bytes);
}

Status write_audit_journal_state(const fs::path& dir, const AuditJournalStateSnapshot& state) {
  PR_TRY(create_folder(dir));
  fs::path temp = dir / (".journal-state-" + random_uuid_v4() + ".tmp");
  std::string text = audit_journal_state_text(state);

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(io_error_text(errno));
  FdCloser closer{fd};
  PR_TRY(write_all(fd, text));
  PR_TRY(set_private_permissions(temp, 0600));
  // The new state must be on disk before it replaces the old one: an empty
  // state file after a power cut would block every later append.
  if (::fsync(fd) != 0) return fail(io_error_text(errno));
  closer.fd = -1;
  if (::close(fd) != 0) return fail(io_error_text(errno));
  PENNAROY_FAULT_POINT("before_state_rename");

  if (::rename(temp.c_str(), state_file(dir).c_str()) != 0) return fail(io_error_text(errno));
  return sync_path(dir);
}

Status append_audit_journal_event_to_dir_with_key(const fs::path& dir, std::string_view action,
                                                  std::string_view entity_type,
                                                  std::int64_t entity_id, std::string_view summary,
                                                  std::string_view before_json,
                                                  std::string_view after_json,
                                                  const std::optional<std::string>& event_key) {
  PR_TRY(create_folder(dir));
  PR_ASSIGN(AuditJournalStateSnapshot state, read_audit_journal_state(dir));
  PR_ASSIGN(std::uint64_t now, current_unix_seconds());

  AuditJournalEntry entry;
  entry.sequence = state.sequence == std::numeric_limits<std::uint64_t>::max() ? state.sequence
                                                                               : state.sequence + 1;
  entry.created_at_unix = now;
  entry.action = action;
  entry.entity_type = entity_type;
  entry.entity_id = entity_id;
  entry.summary = summary;
  entry.before_json = before_json;
  entry.after_json = after_json;
  entry.previous_hash = state.last_hash;
  entry.event_key = event_key;
  entry.entry_hash = audit_journal_entry_hash(entry);
  std::string line = audit_journal_line_text(entry);
  // The file is split at line feeds: the writer escapes every one inside a
  // text, so the line's own is its only one.
  assert(line.find('\n') == std::string::npos);
  line.push_back('\n');

  fs::path path = journal_file(dir);
  bool created = true;
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return fail(io_error_text(errno));
  FdCloser closer{fd};
  off_t size_before = 0;
  // The new line must start on a line of its own, after whole lines only.
  if (!created) {
    PR_ASSIGN(size_before, settle_journal_tail(fd));
  }

  struct stat before_write {};
  if (::fstat(fd, &before_write) != 0) return fail(io_error_text(errno));

  PENNAROY_FAULT_POINT("before_line_write");
  if (auto written = write_journal_line(fd, line); !written) {
    // Take back a partly written line (a full disk) so that it cannot block
    // later appends; the event stays pending for the next flush.
    if (::ftruncate(fd, size_before) == 0) ::fdatasync(fd);
    return written;
  }
  if (::fdatasync(fd) != 0) return fail(io_error_text(errno));
  if (created) PR_TRY(sync_path(dir));
  PENNAROY_FAULT_POINT("after_line_write");
  PR_TRY(set_private_permissions(path, 0600));
  note_appended_line(dir, before_write, fd, event_key);

  return write_audit_journal_state(dir, {entry.sequence, entry.entry_hash});
}

}  // namespace pennaroy
