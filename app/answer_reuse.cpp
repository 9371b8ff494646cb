/*
 * Finds the lists of objects in a JSON answer, digests each row's text, and rebuilds the next
 * answer from remembered rows. Scanner walks the text once, noting each list's path, bracket
 * offsets and row spans, and scan_answer then gives every row a keyed SipHash-1-3 digest.
 * RowMemory keeps the flattened digests of the last answer given, under that answer's key.
 * reuse_text matches a new answer's rows against them through a hash table and writes the packet
 * the page reads, naming remembered rows by the list and row indices that remember recorded.
 */
#include "answer_reuse.h"

#include <bit>
#include <cstring>
#include <random>

namespace pennaroy::app {

namespace {

// Every caller passes 13 to 32, so neither shift reaches 64.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// round() is one SipRound. take() absorbs one word with a single round and finish() applies three,
// which is the 1-3 of SipHash-1-3.
struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void take(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  std::uint64_t finish() {
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// Reads eight bytes with no alignment need and as little-endian on every host, so a text digests
// alike on either byte order.
std::uint64_t little_endian_word(const char* p) {
  std::uint64_t m = 0;
  std::memcpy(&m, p, sizeof m);
  if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
  return m;
}

// Walks one JSON text, noting its lists (arrays of objects outside any
// other list's rows) and their rows' spans.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // Fails unless a single value fills the whole text, trailing whitespace aside. lists_ is moved
  // out, so run is meant for one call.
  std::optional<std::vector<AnswerList>> run() {
    if (!value(0)) return std::nullopt;
    space();
    if (i_ != s_.size()) return std::nullopt;
    return std::move(lists_);
  }

 private:
  static constexpr int kDeepest = 256;

  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }

  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }

  // Called at an opening quote; on success i_ stands just past the closing one. Each backslash
  // skips two bytes, and an unterminated string leaves i_ at the end.
  bool string() {
    if (!at('"')) return false;
    const char* p = s_.data() + i_ + 1;
    const char* const end = s_.data() + s_.size();
    while (p < end) {
      // Most of an answer's bytes are inside strings: a tight loop to the
      // next quote or backslash.
      while (p < end && *p != '"' && *p != '\\') ++p;
      if (p >= end) break;
      if (*p == '"') {
        i_ = static_cast<std::size_t>(p - s_.data()) + 1;
        return true;
      }
      p += 2;  // the escaped character, whatever it is
    }
    i_ = s_.size();
    return false;
  }

  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  bool number() {
    const std::size_t start = i_;
    while (i_ < s_.size() && (std::strchr("+-.0123456789eE", s_[i_]) != nullptr && s_[i_] != '\0'))
      ++i_;
    return i_ > start;
  }

  // Each key, quotes included, stays on path_ while its value is read, so a list inside gets a
  // path through it.
  bool object(int depth) {
    ++i_;
    space();
    if (at('}')) {
      ++i_;
      return true;
    }
    for (;;) {
      space();
      const std::size_t key = i_;
      if (!string()) return false;
      path_.push_back({s_.substr(key, i_ - key), 0});
      space();
      if (!at(':')) return false;
      ++i_;
      if (!value(depth + 1)) return false;
      path_.pop_back();
      space();
      if (at(',')) {
        ++i_;
        continue;
      }
      if (!at('}')) return false;
      ++i_;
      return true;
    }
  }

  bool array(int depth) {
    const std::size_t open = i_;
    ++i_;
    space();
    if (at(']')) {
      ++i_;
      return true;
    }
    // Lists found inside the elements count from here, so they can be dropped if this array turns
    // out to be a list itself.
    const std::size_t lists_before = lists_.size();
    std::vector<AnswerList::Row> rows;
    bool all_objects = true;
    for (std::size_t index = 0;; ++index) {
      space();
      const std::size_t start = i_;
      const bool is_object = at('{');
      path_.push_back({{}, index});
      if (!value(depth + 1)) return false;
      path_.pop_back();
      if (is_object && all_objects) {
        // A row spans from its '{' to just past its '}', with the surrounding whitespace excluded.
        // Its digest is filled in later by scan_answer.
        rows.push_back({start, i_ - start, {}});
      } else {
        // One non-object element rules the array out for good.
        all_objects = false;
        rows.clear();
      }
      space();
      if (at(',')) {
        ++i_;
        continue;
      }
      if (!at(']')) return false;
      break;
    }
    if (all_objects) {
      // The rows are whole values of the page's: lists inside them are
      // parts of those values, not lists of their own.
      lists_.resize(lists_before);
      AnswerList list;
      // Keys carry their quotes and indices are written bare. A list at {"ok":{"donations":[...]}}
      // gets ["ok","donations"], and a top-level list gets [].
      list.path = "[";
      for (std::size_t k = 0; k < path_.size(); ++k) {
        if (k > 0) list.path += ',';
        if (path_[k].key.empty()) {
          list.path += std::to_string(path_[k].index);
        } else {
          list.path += path_[k].key;
        }
      }
      list.path += ']';
      list.open = open;
      list.close = i_;
      list.rows = std::move(rows);
      // Lists are pushed as their arrays close, and none lies inside another, so lists_ stays in
      // text order without overlaps.
      lists_.push_back(std::move(list));
    }
    ++i_;
    return true;
  }

  bool value(int depth) {
    if (depth > kDeepest) return false;
    space();
    if (i_ >= s_.size()) return false;
    switch (s_[i_]) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  // One step of the path to the value being read: an object's key as it
  // stands in the text (quotes included, so never empty), or an index.
  struct Step {
    std::string_view key;
    std::size_t index;
  };

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Step> path_;
  std::vector<AnswerList> lists_;
};

}  // namespace

// The state starts from the SipHash initial words XORed with the key.
RowDigest siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view text, bool wide) {
  SipState st{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1, 0x6c7967656e657261ULL ^ k0,
              0x7465646279746573ULL ^ k1};
  if (wide) st.v1 ^= 0xee;
  const std::size_t whole = text.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) st.take(little_endian_word(text.data() + i));
  // The top byte of the last word holds the low byte of the length, and the leftover bytes sit
  // below it. For 13 bytes, bytes 8 to 12 fill its low five bytes and 13 sits at bit 56.
  std::uint64_t last = static_cast<std::uint64_t>(text.size()) << 56;
  for (std::size_t k = whole; k < text.size(); ++k)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[k])) << (8 * (k - whole));
  st.take(last);
  st.v2 ^= wide ? 0xee : 0xff;
  RowDigest digest;
  digest.a = st.finish();
  // b comes from the same state after a, with v1 tweaked.
  if (wide) {
    st.v1 ^= 0xdd;
    digest.b = st.finish();
  }
  digest.size = static_cast<std::uint32_t>(text.size());
  return digest;
}

std::optional<std::vector<AnswerList>> scan_answer(std::string_view json, std::uint64_t k0,
                                                   std::uint64_t k1) {
  auto lists = Scanner(json).run();
  if (!lists) return std::nullopt;
  for (auto& list : *lists) {
    for (auto& row : list.rows) row.digest = siphash13(k0, k1, json.substr(row.offset, row.size));
  }
  return lists;
}

RowMemory::RowMemory() {
  std::random_device random;
  const auto word = [&random] {
    return (static_cast<std::uint64_t>(random()) << 32) ^ static_cast<std::uint64_t>(random());
  };
  k0_ = word();
  k1_ = word();
}

void RowMemory::remember(std::string key, const std::vector<AnswerList>& lists) {
  key_ = std::move(key);
  rows_.clear();
  std::size_t total = 0;
  for (const auto& list : lists) total += list.rows.size();
  rows_.reserve(total);
  // Rows are flattened in list order, and each entry keeps its list and row index, the numbers
  // reuse_text writes into its runs.
  for (std::uint32_t l = 0; l < lists.size(); ++l) {
    const auto& rows = lists[l].rows;
    for (std::uint32_t r = 0; r < rows.size(); ++r) rows_.push_back({rows[r].digest, l, r});
  }
}

bool RowMemory::takes_place(const std::vector<AnswerList>& lists) const {
  std::size_t total = 0;
  for (const auto& list : lists) total += list.rows.size();
  // With 1000 rows remembered, 500 new rows take the place and 499 do not. An answer with no rows
  // never does.
  return total > 0 && total * 2 >= rows_.size();
}

void RowMemory::forget() {
  key_.clear();
  rows_.clear();
  rows_.shrink_to_fit();
}

std::string RowMemory::paths_json(const std::vector<AnswerList>& lists) {
  std::string out = "[";
  for (std::size_t l = 0; l < lists.size(); ++l) {
    if (l > 0) out += ',';
    out += lists[l].path;
  }
  out += ']';
  return out;
}

std::optional<std::string> RowMemory::reuse_text(std::string_view json,
                                                 const std::vector<AnswerList>& lists) const {
  if (key_.empty() || rows_.empty()) return std::nullopt;
  // An open-addressed table of the remembered rows by digest (index + 1;
  // 0 is an empty slot), at most half full.
  std::size_t capacity = 16;
  while (capacity < rows_.size() * 2) capacity *= 2;
  // capacity is the smallest power of two of at least 16 that is not below twice the row count. 20
  // rows give 64, so mask is 63, and an empty slot always ends a probe.
  const std::size_t mask = capacity - 1;
  std::vector<std::uint32_t> slots(capacity, 0);
  for (std::uint32_t e = 0; e < rows_.size(); ++e) {
    std::size_t h = rows_[e].digest.a & mask;
    while (slots[h] != 0) h = (h + 1) & mask;
    slots[h] = e + 1;
  }
  // Two identical new rows take two different remembered ones, never the same one twice.
  std::vector<bool> used(rows_.size(), false);

  struct Run {
    std::int64_t source;
    std::uint32_t start;
    std::uint32_t count;
  };
  std::vector<std::vector<Run>> runs(lists.size());
  std::vector<std::vector<bool>> fresh(lists.size());
  std::size_t total = 0;
  std::size_t reused = 0;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    auto& list_runs = runs[l];
    auto& list_fresh = fresh[l];
    list_fresh.assign(lists[l].rows.size(), false);
    std::uint32_t parsed = 0;
    // Extends the last run when the row continues it. Remembered rows 5, 6 and 7 of list 0, then a
    // fresh row, then row 8 give the runs 0,5,3 then -1,0,1 then 0,8,1.
    const auto add = [&list_runs](std::int64_t source, std::uint32_t start) {
      if (!list_runs.empty()) {
        Run& last = list_runs.back();
        if (last.source == source && last.start + last.count == start) {
          ++last.count;
          return;
        }
      }
      list_runs.push_back({source, start, 1});
    };
    for (std::size_t r = 0; r < lists[l].rows.size(); ++r) {
      const RowDigest& digest = lists[l].rows[r].digest;
      ++total;
      std::size_t h = digest.a & mask;
      std::int64_t found = -1;
      // Linear probing from digest.a's low bits; a match needs a, b and size all equal.
      for (; slots[h] != 0; h = (h + 1) & mask) {
        const std::uint32_t e = slots[h] - 1;
        if (!used[e] && rows_[e].digest == digest) {
          found = e;
          break;
        }
      }
      if (found >= 0) {
        used[static_cast<std::size_t>(found)] = true;
        const Entry& entry = rows_[static_cast<std::size_t>(found)];
        add(entry.list, entry.index);
        ++reused;
      } else {
        list_fresh[r] = true;
        // Fresh rows count from 0 within each list, which is their index in the trimmed list
        // written to value.
        add(-1, parsed++);
      }
    }
  }
  // 5 reused rows of 10 pass; 4 of 10 fall back to a whole parse.
  if (total == 0 || reused * 2 < total) return std::nullopt;

  // The answer less its reused rows, and the runs.
  std::size_t kept_bytes = json.size();
  std::size_t run_count = 0;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    run_count += runs[l].size();
    for (std::size_t r = 0; r < lists[l].rows.size(); ++r) {
      if (!fresh[l][r]) kept_bytes -= lists[l].rows[r].size;
    }
  }
  std::string out;
  out.reserve(kept_bytes + 64 * lists.size() + 24 * run_count + 64);
  out += "{\"base\":\"";
  out += key_;  // "k" and hexadecimal digits: nothing to escape
  out += takes_place(lists) ? "\",\"remember\":true" : "\",\"remember\":false";
  out += ",\"lists\":[";
  for (std::size_t l = 0; l < lists.size(); ++l) {
    if (l > 0) out += ',';
    out += "{\"path\":";
    out += lists[l].path;
    out += ",\"runs\":[";
    bool first = true;
    for (const Run& run : runs[l]) {
      if (!first) out += ',';
      first = false;
      out += std::to_string(run.source);
      out += ',';
      out += std::to_string(run.start);
      out += ',';
      out += std::to_string(run.count);
    }
    out += "]}";
  }
  out += "],\"value\":";
  std::size_t cursor = 0;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    const AnswerList& list = lists[l];
    // Copies from the cursor up to and including the list's '[', then the fresh rows joined by
    // commas. The cursor then moves to the list's ']', so that bracket and whatever follows are
    // copied by the next step.
    out.append(json.substr(cursor, list.open + 1 - cursor));
    bool first = true;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
      if (!fresh[l][r]) continue;
      if (!first) out += ',';
      first = false;
      out.append(json.substr(list.rows[r].offset, list.rows[r].size));
    }
    cursor = list.close;
  }
  out.append(json.substr(cursor));
  out += '}';
  return out;
}

}  // namespace pennaroy::app
