// The encrypted backup's payload reader: the JSON of EncryptedBackupPayload
// read event by event (an object with keys in any order, or an array of the
// values in numbered field order), so that a byte array never becomes a tree
// of JSON numbers in memory, inflated from the gzip stream as it is read.
#include <zlib.h>

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <optional>
#include <streambuf>

#include <nlohmann/json.hpp>

#include "backup/backup_file.h"
#include "backup/backup_file_internal.h"
#include "base/args.h"
#include "base/error_text.h"
#include "base/utf8.h"

namespace pennaroy {

using namespace backup_file_detail;

// ---------------------------------------------------------------------------
// The payload's JSON reader, event by event, so that a byte array never
// becomes a tree of JSON numbers in memory: what it reads goes to a
// PayloadReceiver as it comes.

namespace {

using json = nlohmann::json;

constexpr const char* kPayloadName = "struct EncryptedBackupPayload";
constexpr const char* kEntryName = "struct BackupFileEntry";
// The index of each name is its field number, used as the position in the array form and as the
// index into Frame::seen; close() requires indices 0 to 3 in the object form, so only auditJournal
// may be left out.
constexpr const char* kPayloadFields[] = {"version", "createdAtUnix", "database", "logos",
                                          "auditJournal"};
constexpr const char* kEntryFields[] = {"relativePath", "bytes"};
// No payload nests deeper than 4; a bound keeps a hostile "[[[[..." from
// growing the reader's stack without end.
constexpr std::size_t kMaxDepth = 64;
// Bytes of one array are gathered up to 64 KiB before a single receiver call, so the receiver sees
// a few large pieces rather than one call per JSON number.
constexpr std::size_t kByteBatch = 1 << 16;

// The nlohmann SAX handler: each callback answers false to stop the parse, and `error` keeps the
// first refusal's text. frames_ holds one Frame per open object or array, and the top frame
// decides what the next value means.
class PayloadSax {
 public:
  explicit PayloadSax(PayloadReceiver& receiver) : receiver_(receiver) {}
  PayloadHeader header;
  std::string error;

  bool null() { return scalar(json(nullptr)); }
  bool boolean(bool v) { return scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return scalar(json(v)); }
  // Handling a byte here avoids building a json value per element. A value above 255 falls through
  // to scalar(), which refuses it as an invalid u8 value.
  bool number_unsigned(json::number_unsigned_t v) {
    // The hot path: one element of a byte array.
    if (!frames_.empty() && frames_.back().kind == Kind::ByteArr && v <= 255) {
      return push_byte(static_cast<char>(v));
    }
    return scalar(json(v));
  }
  bool number_float(json::number_float_t v, const json::string_t&) { return scalar(json(v)); }
  bool string(json::string_t& v) { return scalar(json(std::move(v))); }
  bool binary(json::binary_t&) { return refuse("invalid type: bytes"); }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }

  // Setting field to -1 first makes an unknown key's value be ignored. A known key seen twice is
  // refused, for example {"version":2,"version":3}. Skip frames take keys from objects that are
  // being ignored.
  bool key(json::string_t& k) {
    // The JSON reader hands over a key only inside an object, which open()
    // has pushed a frame for.
    assert(!frames_.empty());
    Frame& f = frames_.back();
    if (f.kind == Kind::Skip) return true;
    const char* const* names = f.kind == Kind::PayloadObj ? kPayloadFields : kEntryFields;
    std::size_t count = f.kind == Kind::PayloadObj ? 5 : 2;
    f.field = -1;
    for (std::size_t i = 0; i < count; ++i) {
      if (k == names[i]) f.field = static_cast<int>(i);
    }
    if (f.field >= 0) {
      if (f.seen[f.field]) return refuse("duplicate field `" + k + "`");
      f.seen[f.field] = true;
    }
    return true;
  }

  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Keeps an earlier refusal text, if there is one, in place of the syntax error's text.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error.empty()) error = ex.what();
    return false;
  }

 private:
  enum class Kind { Top, PayloadObj, PayloadArr, ByteArr, EntryList, EntryObj, EntryArr, Skip };
  struct Frame {
    Kind kind;
    // For objects, key() sets this and slot() clears it once a value arrives; for arrays it counts
    // the elements read so far.
    int field = -1;  // object: the field of the pending value; array: next index
    // Sized for the payload's five fields; an entry object uses only the first two.
    bool seen[5] = {false, false, false, false, false};
    bool entry_bytes = false;             // ByteArr: of an entry (else the database)
    BackupList list = BackupList::Logos;  // EntryList, EntryObj, EntryArr
    std::string path{};                   // EntryObj, EntryArr: the relativePath read so far
  };

  bool refuse(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }
  bool check(const Status& st) { return st ? true : refuse(st.error()); }
  static std::string invalid_type(const std::string& found, const char* expected) {
    return "invalid type: " + found + ", expected " + expected;
  }

  bool push_byte(char b) {
    pending_.push_back(b);
    // When the batch reaches kByteBatch it is flushed; a failing flush stops the parse.
    return pending_.size() < kByteBatch || flush_bytes();
  }
  // Must run while the ByteArr frame is still on top, because its entry_bytes flag chooses between
  // the database and the entry receiver call.
  bool flush_bytes() {
    if (pending_.empty()) return true;
    bool entry = frames_.back().entry_bytes;
    Status st = entry ? receiver_.entry_bytes(pending_) : receiver_.database_bytes(pending_);
    pending_.clear();
    return check(st);
  }

  // Which field of which record the next value fills; -1 when it is ignored.
  // For arrays, the position advances.
  int slot(Frame& f) {
    // In array form each value takes the next position: in [2,0,[],[],[],9] the sixth value gets
    // 5, which callers refuse as too long.
    if (f.kind == Kind::PayloadArr || f.kind == Kind::EntryArr) return f.field++;
    int field = f.field;
    f.field = -1;
    return field;
  }

  // Callers check that field is below 5 before asking, so the table is never read past its end.
  static const char* expected_for(bool payload, int field) {
    if (payload) {
      static const char* what[] = {"u32", "u64", "a sequence", "a sequence", "a sequence"};
      return what[field];
    }
    return field == 0 ? "a string" : "a sequence";
  }

  bool too_long(bool payload) {
    return refuse(std::string("invalid length, expected ") + (payload ? kPayloadName : kEntryName) +
                  (payload ? " with 5 elements" : " with 2 elements"));
  }

  bool scalar(json v) {
    // A bare scalar as the whole document is not a payload.
    if (frames_.empty()) return refuse(invalid_type(describe_json_value(v), kPayloadName));
    Frame& f = frames_.back();
    switch (f.kind) {
      case Kind::Skip: return true;
      case Kind::ByteArr: {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 255) {
          return push_byte(static_cast<char>(v.get<std::uint64_t>()));
        }
        if (v.is_number_integer()) {
          return refuse("invalid value: " + describe_json_value(v) + ", expected u8");
        }
        return refuse(invalid_type(describe_json_value(v), "u8"));
      }
      case Kind::EntryList: return refuse(invalid_type(describe_json_value(v), kEntryName));
      case Kind::PayloadObj:
      case Kind::PayloadArr: {
        int field = slot(f);
        if (field < 0) return true;
        if (field >= 5) return too_long(true);
        // version must fit u32 and createdAtUnix u64: 4294967296 as version or any negative number
        // gives "invalid value", while 2.0 or "2" gives "invalid type".
        if (field == 0 || field == 1) {
          std::uint64_t max = field == 0 ? std::numeric_limits<std::uint32_t>::max()
                                         : std::numeric_limits<std::uint64_t>::max();
          if (v.is_number_unsigned() && v.get<std::uint64_t>() <= max) {
            if (field == 0)
              header.version = static_cast<std::uint32_t>(v.get<std::uint64_t>());
            else
              header.created_at_unix = v.get<std::uint64_t>();
            return true;
          }
          if (v.is_number_integer()) {
            return refuse("invalid value: " + describe_json_value(v) + ", expected " +
                          expected_for(true, field));
          }
        }
        return refuse(invalid_type(describe_json_value(v), expected_for(true, field)));
      }
      case Kind::EntryObj:
      case Kind::EntryArr: {
        int field = slot(f);
        if (field < 0) return true;
        if (field >= 2) return too_long(false);
        // Only relativePath may be a string; a scalar in the bytes position is refused because
        // bytes must be a sequence.
        if (field == 0 && v.is_string()) {
          f.path = v.get<std::string>();
          return true;
        }
        return refuse(invalid_type(describe_json_value(v), expected_for(false, field)));
      }
      case Kind::Top: break;
    }
    return refuse(invalid_type(describe_json_value(v), kPayloadName));
  }

  // Skip frames count toward the bound too, so an ignored value cannot nest without end either.
  bool push(Frame f) {
    if (frames_.size() >= kMaxDepth) return refuse("the backup's data is nested too deeply");
    frames_.push_back(std::move(f));
    return true;
  }

  bool open(bool object) {
    const char* found = object ? "map" : "sequence";
    if (frames_.empty()) {
      // The first container needs no depth check. An array starts at position 0, while an object
      // waits for its first key with field -1.
      frames_.push_back({object ? Kind::PayloadObj : Kind::PayloadArr});
      if (!object) frames_.back().field = 0;
      return true;
    }
    Frame& f = frames_.back();
    switch (f.kind) {
      case Kind::Skip: return push({Kind::Skip});
      case Kind::ByteArr: return refuse(invalid_type(found, "u8"));
      case Kind::EntryList: {
        BackupList list = f.list;
        // Each element of logos or auditJournal begins an entry. begin_entry is called before the
        // frame is pushed, so the entry's bytes and its end_entry go to the entry just begun.
        if (!check(receiver_.begin_entry(list))) return false;
        Frame entry{object ? Kind::EntryObj : Kind::EntryArr};
        entry.list = list;
        if (!object) entry.field = 0;
        return push(std::move(entry));
      }
      case Kind::PayloadObj:
      case Kind::PayloadArr: {
        int field = slot(f);
        if (field < 0) return push({Kind::Skip});
        if (field >= 5) return too_long(true);
        // Fields 0 and 1 must be numbers, and the database and both lists must be arrays, not
        // objects.
        if (object || field < 2) return refuse(invalid_type(found, expected_for(true, field)));
        if (field == 2) {
          if (!check(receiver_.begin_database())) return false;
          return push({Kind::ByteArr});
        }
        Frame list{Kind::EntryList};
        list.list = field == 3 ? BackupList::Logos : BackupList::AuditJournal;
        return push(std::move(list));
      }
      case Kind::EntryObj:
      case Kind::EntryArr: {
        int field = slot(f);
        if (field < 0) return push({Kind::Skip});
        if (field >= 2) return too_long(false);
        // An entry's path cannot be a container, and its bytes must be an array.
        if (object || field == 0) return refuse(invalid_type(found, expected_for(false, field)));
        Frame bytes{Kind::ByteArr};
        bytes.entry_bytes = true;
        return push(std::move(bytes));
      }
      case Kind::Top: break;
    }
    return refuse(invalid_type(found, kPayloadName));
  }

  bool close() {
    assert(!frames_.empty());  // an end comes only after its start
    // The last batch of a byte array is flushed before its frame is popped, so it reaches the
    // receiver before the next event.
    if (frames_.back().kind == Kind::ByteArr && !flush_bytes()) return false;
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    switch (f.kind) {
      case Kind::PayloadObj:
        for (int i = 0; i < 4; ++i) {
          if (!f.seen[i]) return refuse(std::string("missing field `") + kPayloadFields[i] + "`");
        }
        return true;
      case Kind::PayloadArr:
        // f.field counts the elements: [2,0,[],[]] has 4 and is accepted, while [2,0,[]] has 3 and
        // is refused; five elements are the most that scalar() and open() let through.
        if (f.field < 4) {
          return refuse("invalid length " + std::to_string(f.field) + ", expected " + kPayloadName +
                        " with 5 elements");
        }
        return true;
      case Kind::EntryObj:
        for (int i = 0; i < 2; ++i) {
          if (!f.seen[i]) return refuse(std::string("missing field `") + kEntryFields[i] + "`");
        }
        // The path is handed over only at the end, because in object form relativePath may follow
        // bytes.
        return check(receiver_.end_entry(std::move(f.path)));
      case Kind::EntryArr:
        if (f.field < 2) {
          return refuse("invalid length " + std::to_string(f.field) + ", expected " + kEntryName +
                        " with 2 elements");
        }
        return check(receiver_.end_entry(std::move(f.path)));
      // Closing a byte array, an entry list or a skipped value needs no further check.
      default: return true;
    }
  }

  PayloadReceiver& receiver_;
  std::vector<Frame> frames_;
  std::string pending_;
};

// Fills an EncryptedBackupPayload in memory.
class MemoryReceiver : public PayloadReceiver {
 public:
  // Holds the whole payload in memory. begin_entry sets current_, and PayloadSax always calls it
  // before entry_bytes and end_entry for the same entry.
  EncryptedBackupPayload payload;
  Status begin_database() override {
    payload.database.clear();
    return {};
  }
  Status database_bytes(std::string_view bytes) override {
    payload.database.append(bytes);
    return {};
  }
  Status begin_entry(BackupList list) override {
    current_ = list == BackupList::Logos ? &payload.logos : &payload.audit_journal;
    current_->push_back({});
    return {};
  }
  Status entry_bytes(std::string_view bytes) override {
    current_->back().bytes.append(bytes);
    return {};
  }
  Status end_entry(std::string relative_path) override {
    current_->back().relative_path = std::move(relative_path);
    return {};
  }

 private:
  std::vector<BackupFileEntry>* current_ = nullptr;
};

// The inflated text of the gzip stream in `fd`, as a stream buffer the JSON
// reader pulls from. It stops at the ceiling, and refuses a JSON text
// (string) longer than kMaxTextBytes, since the reader holds each whole:
// so memory stays bounded whatever the stream holds.
class InflateBuf : public std::streambuf {
 public:
  // One MiB: the largest string, key or value, that the JSON reader is allowed to hold whole.
  static constexpr std::size_t kMaxTextBytes = 1 << 20;

  InflateBuf(int fd, std::uint64_t ceiling, std::string ceiling_text)
      : fd_(fd), ceiling_(ceiling), ceiling_text_(std::move(ceiling_text)) {
    // Window bits 15 plus 16 make zlib accept only a gzip wrapper, whose CRC and length it checks
    // at the stream's end.
    int rc = inflateInit2(&zs_, 15 + 16);
    if (rc != Z_OK)
      error_ = zlib_error_text(zs_, rc);
    else
      inflating_ = true;
  }
  ~InflateBuf() override {
    if (inflating_) inflateEnd(&zs_);
  }
  const std::string& error() const { return error_; }
  std::uint64_t inflated() const { return zs_.total_out; }

 protected:
  // Reads the descriptor in 64 KiB pieces and inflates until at least one byte is produced or the
  // stream ends. Z_BUF_ERROR only means that no progress was possible, so the loop reads more
  // input; if the input is at its end and nothing comes out, the stream was cut short.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!error_.empty() || ended_) return traits_type::eof();
    std::size_t produced = 0;
    while (produced == 0) {
      if (zs_.avail_in == 0 && !input_done_) {
        ssize_t n = ::read(fd_, in_, sizeof in_);
        if (n < 0) {
          if (errno == EINTR) continue;
          error_ = io_error_text(errno);
          return traits_type::eof();
        }
        if (n == 0) input_done_ = true;
        zs_.next_in = reinterpret_cast<Bytef*>(in_);
        zs_.avail_in = static_cast<uInt>(n);
      }
      zs_.next_out = reinterpret_cast<Bytef*>(out_);
      zs_.avail_out = sizeof out_;
      int rc = inflate(&zs_, Z_NO_FLUSH);
      produced = sizeof out_ - zs_.avail_out;
      // The ceiling is checked after each inflate call, so a stream that would inflate past it
      // stops before its output is handed on.
      if (zs_.total_out > ceiling_) {
        error_ = ceiling_text_;
        return traits_type::eof();
      }
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (rc == Z_BUF_ERROR && input_done_ && zs_.avail_in == 0 && produced == 0) {
        error_ = "unexpected end of file";
        return traits_type::eof();
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        error_ = zlib_error_text(zs_, rc);
        return traits_type::eof();
      }
    }
    // The text bound is checked before setg, so the JSON reader never sees a chunk that holds an
    // overlong string.
    if (!watch_texts(produced)) return traits_type::eof();
    setg(out_, out_, out_ + produced);
    if (produced == 0) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
  }

 private:
  // Follows quotes and backslash escapes across chunk borders through the members in_text_,
  // escaped_ and text_bytes_. It counts each byte inside a string, escape characters included, so
  // a string of 1,048,577 bytes is refused.
  bool watch_texts(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = out_[i];
      if (!in_text_) {
        if (c == '"') {
          in_text_ = true;
          text_bytes_ = 0;
        }
        continue;
      }
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_text_ = false;
        continue;
      }
      if (++text_bytes_ > kMaxTextBytes) {
        error_ = "the backup holds a text longer than any Pennaroy writes";
        return false;
      }
    }
    return true;
  }

  int fd_;
  std::uint64_t ceiling_;
  std::string ceiling_text_;
  std::string error_;
  z_stream zs_{};
  bool inflating_ = false;
  bool input_done_ = false;
  bool ended_ = false;
  bool in_text_ = false;
  bool escaped_ = false;
  std::size_t text_bytes_ = 0;
  char in_[1 << 16];
  char out_[1 << 16];
};

}  // namespace

Result<PayloadHeader> read_backup_payload_stream(int gzip_fd, std::uint64_t ceiling,
                                                 std::string ceiling_text,
                                                 PayloadReceiver& receiver) {
  // On the heap because InflateBuf carries two 64 KiB arrays.
  auto buf = std::make_unique<InflateBuf>(gzip_fd, ceiling, std::move(ceiling_text));
  if (!buf->error().empty()) return fail(buf->error());
  std::istream in(buf.get());
  PayloadSax sax(receiver);
  bool ok = json::sax_parse(in, &sax, json::input_format_t::json, true);
  // The decoder's own failure (or the ceiling) explains any JSON error it
  // caused, so it is answered first.
  if (!buf->error().empty()) return fail(buf->error());
  if (!ok || !sax.error.empty()) {
    return fail(sax.error.empty() ? std::string("invalid backup payload") : sax.error);
  }
  // Only white space followed the document; the stream must also end whole
  // (its CRC and length checked).
  if (in.peek() != std::char_traits<char>::eof() || !buf->error().empty()) {
    // The peek pulls once more through underflow, which lets the inflater reach the gzip end or
    // record its error.
    return fail(buf->error().empty() ? std::string("invalid backup payload") : buf->error());
  }
  return sax.header;
}

// Parses text already in memory with no ceiling and no text bound. The version and time are read
// into sax.header, not into the receiver, so they are copied into the payload here.
Result<EncryptedBackupPayload> parse_backup_payload(std::string_view text) {
  MemoryReceiver receiver;
  PayloadSax sax(receiver);
  bool ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true);
  if (!ok || !sax.error.empty()) {
    return fail(sax.error.empty() ? std::string("invalid backup payload") : sax.error);
  }
  receiver.payload.version = sax.header.version;
  receiver.payload.created_at_unix = sax.header.created_at_unix;
  return std::move(receiver.payload);
}

}  // namespace pennaroy
