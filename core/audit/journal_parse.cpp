// The journal's readers: a line of the journal (the append's exact form read
// straight from its bytes, anything else through the general JSON reader),
// the state file, the split into lines, and the chain walker that checks
// each line's sequence, link and hash against the lines before it.
#include <cstring>
#include <limits>

#include "audit/journal.h"
#include "audit/journal_internal.h"
#include "base/args.h"
#include "base/utf8.h"

namespace pennaroy {

using namespace journal_detail;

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

}  // namespace pennaroy
