// The event keys of a journal file, kept in memory: the flush asks for each
// pending event whether a line already carries its key, and the append adds
// its own line's key. Also the start-up preload that reads them in the
// background.
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "audit/journal.h"
#include "audit/journal_internal.h"
#include "base/error_text.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace pennaroy {

using namespace journal_detail;

// Every flush asks, for each pending event, whether a line of the file
// already carries its key. Reading and parsing the whole file for that costs
// more with every change; instead the keys of each journal file are kept in
// memory while the program runs, together with the identity of the file they
// were read from (device, inode, size, change times). The append adds its
// own line's key and the file's new identity; a file that is not the one
// last read or written (another program, a restore, a hand edit) is read
// again in full.

namespace {

struct JournalFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  // Seconds and nanoseconds apart: a file time past 2262 (a clock set
  // wrongly) does not fit in 64-bit nanoseconds.
  std::int64_t modified_s = 0;
  long modified_ns = 0;
  std::int64_t changed_s = 0;
  long changed_ns = 0;
  bool operator==(const JournalFileIdentity&) const = default;
};

JournalFileIdentity identity_of(const struct stat& st) {
  return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
          st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// A key in the form the program draws (a lower-case hyphenated UUID) is kept
// as its 16 bytes; any other key as its text.
using PackedKey = std::array<std::uint8_t, 16>;

std::optional<PackedKey> pack_event_key(std::string_view key) {
  if (key.size() != 36) return std::nullopt;
  PackedKey packed{};
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    packed[nibble / 2] =
        static_cast<std::uint8_t>(packed[nibble / 2] | (v << (nibble % 2 ? 0 : 4)));
    ++nibble;
  }
  return packed;
}

struct PackedKeyHash {
  std::size_t operator()(const PackedKey& k) const {
    std::uint64_t a, b;
    std::memcpy(&a, k.data(), 8);
    std::memcpy(&b, k.data() + 8, 8);
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};

// What the key search of one journal file can answer. The search reads lines
// in order and stops at the first line carrying the key, or fails at the
// first line that does not parse; so only the keys of the lines before such
// a line can be found.
struct JournalKeyIndex {
  JournalFileIdentity file;
  std::unordered_set<PackedKey, PackedKeyHash> keys;
  std::unordered_set<std::string> other_keys;
  std::optional<std::string> parse_error;  // of the first line that does not parse

  void add(const std::string& key) {
    if (parse_error) return;  // behind that line: never reached
    if (auto packed = pack_event_key(key)) {
      keys.insert(*packed);
    } else {
      other_keys.insert(key);
    }
  }

  Result<bool> contains(const std::string& key) const {
    if (auto packed = pack_event_key(key)) {
      if (keys.contains(*packed)) return true;
    } else if (other_keys.contains(key)) {
      return true;
    }
    if (parse_error) return fail(*parse_error);
    return false;
  }
};

struct JournalKeyIndexes {
  std::mutex mutex;
  std::unordered_map<std::string, JournalKeyIndex> by_folder;
};

JournalKeyIndexes& key_indexes() {
  static JournalKeyIndexes indexes;
  return indexes;
}

std::string index_name(const fs::path& dir) { return dir.lexically_normal().string(); }

Result<JournalKeyIndex> read_key_index(int fd, const struct stat& st,
                                       const std::atomic<bool>* stop) {
  JournalKeyIndex index;
  index.file = identity_of(st);
  PR_TRY(read_journal_lines_fd(fd, [&](std::uint64_t, std::string_view line) -> Status {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      return fail("reading the journal's event keys was stopped");
    }
    if (index.parse_error || is_blank_journal_line(line)) return {};
    auto entry = parse_audit_journal_entry(trim(line));
    if (!entry) {
      index.parse_error = std::move(entry).error();
    } else if (entry->event_key) {
      index.add(*entry->event_key);
    }
    return {};
  }));
  return index;
}

}  // namespace

namespace journal_detail {

// True when a line of the journal file carries the event key (never without
// a key); the file's keys are read only when they are not known for this very
// file, and then kept.
Result<bool> journal_has_event(const fs::path& dir, const std::string* event_key,
                               const std::atomic<bool>* stop) {
  fs::path path = journal_file(dir);
  if (!can_stat(path)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(io_error_text(errno));

  JournalKeyIndexes& indexes = key_indexes();
  const std::string name = index_name(dir);
  {
    std::lock_guard lock(indexes.mutex);
    auto it = indexes.by_folder.find(name);
    if (it != indexes.by_folder.end() && it->second.file == identity_of(st)) {
      return event_key == nullptr ? Result<bool>(false) : it->second.contains(*event_key);
    }
  }
  PR_ASSIGN(JournalKeyIndex index, read_key_index(fd, st, stop));
  Result<bool> found = event_key == nullptr ? Result<bool>(false) : index.contains(*event_key);
  struct stat after {};
  std::lock_guard lock(indexes.mutex);
  if (::fstat(fd, &after) == 0 && identity_of(after) == index.file) {
    indexes.by_folder.insert_or_assign(name, std::move(index));
  } else {
    indexes.by_folder.erase(name);
  }
  return found;
}

// After an append to the open journal file: when the keys were known for the
// file as it was before (`before`), they are now known for the file as it is,
// with the new line's key; otherwise they are read again next time.
void note_appended_line(const fs::path& dir, const struct stat& before, int fd,
                        const std::optional<std::string>& event_key) {
  JournalKeyIndexes& indexes = key_indexes();
  std::lock_guard lock(indexes.mutex);
  auto it = indexes.by_folder.find(index_name(dir));
  if (it == indexes.by_folder.end()) return;
  struct stat after {};
  if (it->second.file != identity_of(before) || ::fstat(fd, &after) != 0) {
    indexes.by_folder.erase(it);
    return;
  }
  if (event_key) it->second.add(*event_key);
  it->second.file = identity_of(after);
}

}  // namespace journal_detail

void preload_journal_event_keys(AuditJournal& journal, const std::atomic<bool>& stop) {
  auto guard = journal.lock();
  if (!guard) return;
  // A failure here is met again, and answered, by the next flush.
  (void)journal_has_event(**guard, nullptr, &stop);
}

}  // namespace pennaroy
