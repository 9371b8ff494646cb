#include "audit/journal.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "audit/fault_point.h"
#include "audit/mutation.h"
#include "base/args.h"
#include "base/clock.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/json_write.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace fs = std::filesystem;

namespace pennaroy {

// ---------------------------------------------------------------------------
// Text forms

namespace {

constexpr std::size_t kSha256Bytes = 32;
using Sha256Digest = std::array<unsigned char, kSha256Bytes>;

Sha256Digest sha256(std::string_view bytes) {
  // The digest is fetched once and the context kept per thread: the
  // integrity check hashes every line of the journal.
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                                 &EVP_MD_CTX_free);
  Sha256Digest digest{};
  unsigned int length = 0;
  if (md == nullptr || ctx == nullptr || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  }
  return digest;
}

constexpr const char* kHexDigits = "0123456789abcdef";

std::string sha256_hex(std::string_view bytes) {
  const Sha256Digest digest = sha256(bytes);
  std::string out(kSha256Bytes * 2, '\0');
  for (std::size_t i = 0; i < kSha256Bytes; ++i) {
    out[2 * i] = kHexDigits[digest[i] >> 4];
    out[2 * i + 1] = kHexDigits[digest[i] & 0xF];
  }
  return out;
}

// True when `hex` is the digest's lower-case hex text, as the hash is stored.
bool digest_matches_hex(const Sha256Digest& digest, std::string_view hex) {
  if (hex.size() != kSha256Bytes * 2) return false;
  for (std::size_t i = 0; i < kSha256Bytes; ++i) {
    if (hex[2 * i] != kHexDigits[digest[i] >> 4] || hex[2 * i + 1] != kHexDigits[digest[i] & 0xF]) {
      return false;
    }
  }
  return true;
}

// The writer has no unsigned form; sequence and time are written as their digits.
void unsigned_member(JsonWriter& w, std::string_view key, std::uint64_t value) {
  w.key(key).raw(std::to_string(value));
}

}  // namespace

std::string audit_journal_entry_hash(const AuditJournalEntry& entry) {
  // Canonical form: compact, keys in byte order, entryHash left out.
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.member("action", entry.action);
  w.member("afterJson", entry.after_json);
  w.member("beforeJson", entry.before_json);
  unsigned_member(w, "createdAtUnix", entry.created_at_unix);
  w.member("entityId", entry.entity_id);
  w.member("entityType", entry.entity_type);
  if (entry.event_key) w.member("eventKey", *entry.event_key);
  w.member("previousHash", entry.previous_hash);
  unsigned_member(w, "sequence", entry.sequence);
  w.member("summary", entry.summary);
  w.end_object();
  return sha256_hex(out);
}

std::string audit_journal_line_text(const AuditJournalEntry& entry) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  unsigned_member(w, "sequence", entry.sequence);
  unsigned_member(w, "createdAtUnix", entry.created_at_unix);
  w.member("action", entry.action);
  w.member("entityType", entry.entity_type);
  w.member("entityId", entry.entity_id);
  w.member("summary", entry.summary);
  w.member("beforeJson", entry.before_json);
  w.member("afterJson", entry.after_json);
  w.member("previousHash", entry.previous_hash);
  w.member("entryHash", entry.entry_hash);
  if (entry.event_key) w.member("eventKey", *entry.event_key);
  w.end_object();
  return out;
}

std::string audit_journal_state_text(const AuditJournalStateSnapshot& state) {
  std::string out = "{\n  \"sequence\": ";
  out += std::to_string(state.sequence);
  out += ",\n  \"lastHash\": ";
  append_json_string(out, state.last_hash);
  out += "\n}";
  return out;
}

// ---------------------------------------------------------------------------
// Readers

namespace {

Result<std::uint64_t> read_u64(const InputReader& r, std::size_t index, std::string_view name,
                               std::string_view record) {
  const nlohmann::json* v = r.member(index, name);
  if (v == nullptr) return fail("missing field `" + std::string(name) + "`");
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  std::string where = " (field `" + std::string(name) + "` of struct " + std::string(record) + ")";
  if (v->is_number_integer()) {
    return fail("invalid value: " + describe_json_value(*v) + ", expected u64" + where);
  }
  return fail("invalid type: " + describe_json_value(*v) + ", expected u64" + where);
}

Result<nlohmann::json> parse_one_value(std::string_view text) {
  // parse_arguments refuses a member given twice and anything but white space
  // after the value.
  return parse_arguments(text);
}

// The fields of one line in the writer's exact form as they stand in the
// line: numbers as their digits, texts as their escaped bytes between the
// quotes. When every escape is the one the writer itself would choose
// (`canonical`), the entry's canonical form is these bytes put together in
// another order, and need not be written out again from the decoded texts.
struct JournalRawLine {
  std::string_view sequence, created_at_unix, entity_id;
  std::string_view action, entity_type, summary, before_json, after_json, previous_hash, event_key;
  bool has_event_key = false;
  bool canonical = true;
};

// A reader for the exact line form the append writes (compact, keys in line
// order, plain decimal numbers, simple escapes), which is nearly every line
// of a journal; it answers false on anything else, which the general reader
// then decides. What it accepts, the general reader reads to the same entry.
// The entry's texts are assigned in place, so a reader that reuses one entry
// for many lines keeps their room.
class LineFormReader {
 public:
  explicit LineFormReader(std::string_view text, JournalRawLine* raw = nullptr)
      : p_(text.data()), end_(text.data() + text.size()), raw_(raw != nullptr ? raw : &unused_) {}

  bool read(AuditJournalEntry& e) {
    std::string_view entry_hash;
    return literal("{\"sequence\":") && unsigned_number(e.sequence, &raw_->sequence) &&
           literal(",\"createdAtUnix\":") &&
           unsigned_number(e.created_at_unix, &raw_->created_at_unix) && literal(",\"action\":") &&
           string(e.action, raw_->action) && literal(",\"entityType\":") &&
           string(e.entity_type, raw_->entity_type) && literal(",\"entityId\":") &&
           signed_number(e.entity_id, raw_->entity_id) && literal(",\"summary\":") &&
           string(e.summary, raw_->summary) && literal(",\"beforeJson\":") &&
           string(e.before_json, raw_->before_json) && literal(",\"afterJson\":") &&
           string(e.after_json, raw_->after_json) && literal(",\"previousHash\":") &&
           string(e.previous_hash, raw_->previous_hash) && literal(",\"entryHash\":") &&
           string(e.entry_hash, entry_hash) && event_key(e.event_key) && literal("}") && p_ == end_;
  }

 private:
  bool literal(std::string_view text) {
    if (static_cast<std::size_t>(end_ - p_) < text.size() ||
        std::memcmp(p_, text.data(), text.size()) != 0) {
      return false;
    }
    p_ += text.size();
    return true;
  }

  bool event_key(std::optional<std::string>& key) {
    raw_->has_event_key = literal(",\"eventKey\":");
    if (!raw_->has_event_key) {
      key.reset();
      return true;
    }
    if (!key) key.emplace();
    return string(*key, raw_->event_key);
  }

  bool unsigned_number(std::uint64_t& out, std::string_view* digits = nullptr) {
    const char* start = p_;
    std::uint64_t value = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      if (__builtin_mul_overflow(value, 10u, &value) ||
          __builtin_add_overflow(value, static_cast<unsigned>(*p_ - '0'), &value)) {
        return false;
      }
      ++p_;
    }
    // No digits, or a leading zero: left to the general reader.
    if (p_ == start || (*start == '0' && p_ - start > 1)) return false;
    out = value;
    if (digits != nullptr) *digits = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

  // "-0" is refused, so the text is the one the writer gives the value.
  bool signed_number(std::int64_t& out, std::string_view& text) {
    const char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    std::uint64_t magnitude = 0;
    if (!unsigned_number(magnitude)) return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
      if (magnitude == 0 || magnitude > kMax + 1) return false;
      out = magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(magnitude);
    } else {
      if (magnitude > kMax) return false;
      out = static_cast<std::int64_t>(magnitude);
    }
    text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool string(std::string& out, std::string_view& raw) {
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    const char* raw_start = p_;
    out.clear();
    for (;;) {
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) {
        ++p_;
      }
      out.append(run, p_);
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') {
        raw = std::string_view(raw_start, static_cast<std::size_t>(p_ - raw_start));
        ++p_;
        return true;
      }
      if (end_ - p_ < 2) return false;
      char c = p_[1];
      p_ += 2;
      switch (c) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/':  // the writer leaves a slash as it is
          raw_->canonical = false;
          out.push_back('/');
          break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          // Only \u00XX below U+0080, the form the writer uses for control
          // characters; other code points go to the general reader.
          if (end_ - p_ < 4 || p_[0] != '0' || p_[1] != '0') return false;
          int high = hex_digit(p_[2]), low = hex_digit(p_[3]);
          if (high < 0 || low < 0 || high > 7) return false;
          const int value = high * 16 + low;
          // The writer uses this form only for a control character without
          // a short escape, and with lower-case digits.
          const bool short_form =
              value == 0x08 || value == 0x09 || value == 0x0A || value == 0x0C || value == 0x0D;
          if (value >= 0x20 || short_form || (p_[2] >= 'A' && p_[2] <= 'F') ||
              (p_[3] >= 'A' && p_[3] <= 'F')) {
            raw_->canonical = false;
          }
          out.push_back(static_cast<char>(value));
          p_ += 4;
          break;
        }
        default: return false;
      }
    }
  }

  const char* p_;
  const char* end_;
  JournalRawLine unused_;
  JournalRawLine* raw_;
};

}  // namespace

Result<AuditJournalEntry> parse_audit_journal_entry(std::string_view text) {
  {
    AuditJournalEntry entry;
    if (is_valid_utf8(text) && LineFormReader(text).read(entry)) return entry;
  }
  PR_ASSIGN(nlohmann::json value, parse_one_value(text));
  static constexpr std::string_view kRecord = "AuditJournalEntry";
  PR_ASSIGN(InputReader r, InputReader::open(value, kRecord, 11));
  AuditJournalEntry e;
  PR_ASSIGN(e.sequence, read_u64(r, 0, "sequence", kRecord));
  PR_ASSIGN(e.created_at_unix, read_u64(r, 1, "createdAtUnix", kRecord));
  PR_ASSIGN(e.action, r.text(2, "action"));
  PR_ASSIGN(e.entity_type, r.text(3, "entityType"));
  PR_ASSIGN(e.entity_id, r.i64(4, "entityId"));
  PR_ASSIGN(e.summary, r.text(5, "summary"));
  PR_ASSIGN(e.before_json, r.text(6, "beforeJson"));
  PR_ASSIGN(e.after_json, r.text(7, "afterJson"));
  PR_ASSIGN(e.previous_hash, r.text(8, "previousHash"));
  PR_ASSIGN(e.entry_hash, r.text(9, "entryHash"));
  PR_ASSIGN(e.event_key, r.opt_text(10, "eventKey"));
  return e;
}

namespace {

// The canonical form of a line read in the writer's form with canonical
// escapes, put together from its bytes (see JournalRawLine); the same text
// audit_journal_entry_hash writes from the decoded entry.
void canonical_text_from_raw(const JournalRawLine& raw, std::string& out) {
  out.clear();
  auto text = [&](std::string_view key, std::string_view value) {
    out.append(key);
    out.push_back('"');
    out.append(value);
    out.push_back('"');
  };
  text("{\"action\":", raw.action);
  text(",\"afterJson\":", raw.after_json);
  text(",\"beforeJson\":", raw.before_json);
  out.append(",\"createdAtUnix\":").append(raw.created_at_unix);
  out.append(",\"entityId\":").append(raw.entity_id);
  text(",\"entityType\":", raw.entity_type);
  if (raw.has_event_key) text(",\"eventKey\":", raw.event_key);
  text(",\"previousHash\":", raw.previous_hash);
  out.append(",\"sequence\":").append(raw.sequence);
  text(",\"summary\":", raw.summary);
  out.push_back('}');
}

}  // namespace

const JournalLineCheck& JournalChainWalker::check(std::uint64_t line_number,
                                                  std::string_view line) {
  check_.line_number = line_number;
  check_.expected_sequence = expected_;
  check_.entry = nullptr;
  check_.parse_error.clear();
  check_.sequence_ok = check_.link_ok = check_.hash_ok = false;
  const std::string_view text = trim_view(line);

  // Nearly every line is in the writer's own form: its canonical text is
  // then put together from the line's bytes. The time of the check goes
  // into hashing, not into rewriting each entry.
  JournalRawLine raw;
  if (LineFormReader(text, &raw).read(entry_) && raw.canonical) {
    canonical_text_from_raw(raw, canonical_);
    check_.hash_ok = digest_matches_hex(sha256(canonical_), entry_.entry_hash);
  } else {
    auto parsed = parse_audit_journal_entry(text);
    if (!parsed) {
      check_.parse_error = std::move(parsed).error();
      return check_;
    }
    entry_ = std::move(*parsed);
    check_.hash_ok = audit_journal_entry_hash(entry_) == entry_.entry_hash;
  }
  check_.entry = &entry_;
  check_.sequence_ok = entry_.sequence == expected_;
  check_.link_ok = entry_.previous_hash == end_.last_hash;
  return check_;
}

void JournalChainWalker::advance() {
  if (check_.entry == nullptr) return;
  end_.last_sequence = entry_.sequence;
  end_.last_hash.assign(entry_.entry_hash);
  // The sequence stops at its largest value rather than wrapping.
  expected_ = entry_.sequence == std::numeric_limits<std::uint64_t>::max() ? entry_.sequence
                                                                           : entry_.sequence + 1;
}

Result<AuditJournalStateSnapshot> parse_audit_journal_state(std::string_view text) {
  PR_ASSIGN(nlohmann::json value, parse_one_value(text));
  static constexpr std::string_view kRecord = "AuditJournalStateSnapshot";
  PR_ASSIGN(InputReader r, InputReader::open(value, kRecord, 2));
  AuditJournalStateSnapshot s;
  PR_ASSIGN(s.sequence, read_u64(r, 0, "sequence", kRecord));
  PR_ASSIGN(s.last_hash, r.text(1, "lastHash"));
  return s;
}

std::vector<std::string_view> split_journal_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool is_blank_journal_line(std::string_view line) { return is_blank(line); }

// ---------------------------------------------------------------------------
// Files

namespace {

fs::path journal_file(const fs::path& dir) { return dir / kJournalFileName; }
fs::path state_file(const fs::path& dir) { return dir / kJournalStateFileName; }

bool can_stat(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Closes the descriptor when the scope ends (for paths that return early).
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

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

}  // namespace

namespace {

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

}  // namespace

Result<bool> read_audit_journal_lines(const fs::path& dir, const JournalLineVisitor& visit) {
  fs::path path = journal_file(dir);
  if (!can_stat(path)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  FdCloser closer{fd};
  PR_TRY(read_journal_lines_fd(fd, visit));
  return true;
}

// ---------------------------------------------------------------------------
// The event keys of a journal file
//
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
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const JournalFileIdentity&) const = default;
};

JournalFileIdentity identity_of(const struct stat& st) {
  auto ns = [](const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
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

// True when a line of the journal file carries the event key (never without
// a key); the file's keys are read only when they are not known for this very
// file, and then kept.
Result<bool> journal_has_event(const fs::path& dir, const std::string* event_key,
                               const std::atomic<bool>* stop = nullptr) {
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

}  // namespace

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

// ---------------------------------------------------------------------------
// Flush

namespace {

struct PendingAuditJournalEvent {
  std::int64_t id = 0;
  std::string event_key;
  std::string action;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::string summary;
  std::string before_json;
  std::string after_json;
};

Result<std::vector<PendingAuditJournalEvent>> load_pending_events(Db& db) {
  PR_ASSIGN(Stmt st, db.prepare("SELECT id, event_key, action, entity_type, entity_id, summary, "
                                "before_json, after_json FROM audit_journal_outbox "
                                "WHERE exported_at IS NULL ORDER BY id ASC"));
  return collect_rows<PendingAuditJournalEvent>(
      st, [](const Stmt& st) -> Result<PendingAuditJournalEvent> {
        PendingAuditJournalEvent row;
        PR_ASSIGN(row.id, st.col_i64(0));
        PR_ASSIGN(row.event_key, st.col_text(1));
        PR_ASSIGN(row.action, st.col_text(2));
        PR_ASSIGN(row.entity_type, st.col_text(3));
        PR_ASSIGN(row.entity_id, st.col_i64(4));
        PR_ASSIGN(row.summary, st.col_text(5));
        PR_ASSIGN(row.before_json, st.col_text(6));
        PR_ASSIGN(row.after_json, st.col_text(7));
        return row;
      });
}

// The event's line is already in the file: check the whole chain, then bring
// the state file up to the last line when it lags behind.
Status recover_written_event(const fs::path& dir) {
  PR_ASSIGN(std::optional<JournalChainEnd> walked,
            walk_audit_journal_file(dir, [](const JournalLineCheck& line) -> Status {
              if (line.entry == nullptr) return fail(line.parse_error);
              if (!line.sound()) return fail(kJournalInvalidDataText);
              return {};
            }));
  if (!walked) return fail(io_error_text(ENOENT));
  const JournalChainEnd& end = *walked;
  PR_ASSIGN(AuditJournalStateSnapshot state, read_audit_journal_state(dir));
  if (state.sequence > end.last_sequence) return fail(kJournalMissingEntriesText);
  if (state.sequence == end.last_sequence) {
    if (state.last_hash != end.last_hash) return fail(kJournalStateHashConflictText);
    return {};
  }
  return write_audit_journal_state(dir, {end.last_sequence, end.last_hash});
}

}  // namespace

Status flush_pending_audit_journal_events_to_dir(Db& db, const fs::path& journal_dir) {
  PR_ASSIGN(std::vector<PendingAuditJournalEvent> pending, load_pending_events(db));
  // A torn line at the end (a kill during an append) would stop the search
  // for the events' keys below; it is cut back first.
  if (!pending.empty()) PR_TRY(settle_journal_file_tail(journal_dir));
  for (const PendingAuditJournalEvent& row : pending) {
    PR_ASSIGN(bool written, journal_has_event(journal_dir, &row.event_key));
    if (written) {
      PR_TRY(recover_written_event(journal_dir));
    } else {
      PR_TRY(append_audit_journal_event_to_dir_with_key(journal_dir, row.action, row.entity_type,
                                                        row.entity_id, row.summary, row.before_json,
                                                        row.after_json, row.event_key));
    }
    PENNAROY_FAULT_POINT("before_mark");
    PR_ASSIGN(Stmt mark, db.prepare("UPDATE audit_journal_outbox SET exported_at = "
                                    "CURRENT_TIMESTAMP WHERE id = ?1 AND exported_at IS NULL"));
    PR_TRY(mark.bind(1, row.id));
    PR_TRY(mark.run());
    PENNAROY_FAULT_POINT("after_mark");
  }
  return {};
}

Status flush_pending_audit_journal_events(Db& db, AuditJournal& journal) {
  PR_ASSIGN(auto guard, journal.lock());
  return flush_pending_audit_journal_events_to_dir(db, *guard);
}

void preload_journal_event_keys(AuditJournal& journal, const std::atomic<bool>& stop) {
  auto guard = journal.lock();
  if (!guard) return;
  // A failure here is met again, and answered, by the next flush.
  (void)journal_has_event(**guard, nullptr, &stop);
}

}  // namespace pennaroy
