/*
 * Helpers for the audit-trail tests that rebuild, from each journal line's parsed values, both the
 * bytes the line must have and the hash it must carry, then check a journal folder against them.
 * expect_sound_journal reads the lines in file order, links each previousHash to the entryHash
 * before it, and ends by comparing the state file with the last sequence and hash it saw. The
 * database helpers wrap the store's calls in gtest expectations, so a failed open, migration or
 * query is reported in the test.
 */
#pragma once
// Shared pieces of the audit-trail tests: a temporary data folder with a
// migrated database, and an independent re-implementation of the journal's
// entry hash (its own SHA-256 and its own JSON string writer) so that a chain
// written by the program is checked without the program's code.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "access/state.h"
#include "store/db.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace audit_test {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Independent SHA-256 (FIPS 180-4), written out plainly.

inline std::string sha256_hex(const std::string& message) {
  // One constant per round of the 64-round loop below, indexed by the round number.
  static constexpr std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  // Running hash state: the compression loop updates these eight words after each 64-byte block,
  // and they become the digest.
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Only called with shifts from 2 to 25, so neither shift is ever 0 or 32.
  auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

  std::vector<unsigned char> data(message.begin(), message.end());
  // The length is taken before padding. For "abc" it is 24.
  const std::uint64_t bit_length = static_cast<std::uint64_t>(message.size()) * 8;
  data.push_back(0x80);
  while (data.size() % 64 != 56) data.push_back(0);
  // The bit length is appended most significant byte first.
  for (int i = 7; i >= 0; --i) data.push_back(static_cast<unsigned char>(bit_length >> (i * 8)));

  for (std::size_t block = 0; block < data.size(); block += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      // Each block's first 16 words are read big-endian from its bytes.
      w[i] = (std::uint32_t(data[block + 4 * i]) << 24) |
             (std::uint32_t(data[block + 4 * i + 1]) << 16) |
             (std::uint32_t(data[block + 4 * i + 2]) << 8) | std::uint32_t(data[block + 4 * i + 3]);
    }
    // Words 16 to 63 are derived from earlier words of the same block.
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    // All additions wrap modulo 2^32 through uint32_t arithmetic.
    for (int i = 0; i < 64; ++i) {
      std::uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      std::uint32_t ch = (e & f) ^ (~e & g);
      std::uint32_t t1 = hh + S1 + ch + k[i] + w[i];
      std::uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      std::uint32_t t2 = S0 + maj;
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The block's result is added into the state, so each block depends on all blocks before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
  std::string out;
  char buf[9];
  // Eight words at eight hex digits each give 64 lowercase hex characters.
  for (std::uint32_t v : h) {
    std::snprintf(buf, sizeof buf, "%08x", v);
    out += buf;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Independent JSON string form of the audit trail: only '"', '\\' and
// characters below U+0020 are escaped; everything else is copied byte for byte.

inline std::string quote(const std::string& s) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps bytes of 0x80 and above out of the control-character branch,
  // so UTF-8 text is copied unchanged.
  for (unsigned char c : s) {
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// The canonical text a journal line's entryHash covers, built from the line's
// parsed members with keys sorted by std::map (byte order).
inline std::string canonical_entry_text(const nlohmann::json& line) {
  // std::map orders keys bytewise, so "action" sorts before "afterJson" because 'c' is below 'f'.
  std::map<std::string, std::string> members;  // key -> JSON value text
  for (auto it = line.begin(); it != line.end(); ++it) {
    // The hash cannot cover its own value.
    if (it.key() == "entryHash") continue;
    // A null eventKey is dropped, so such a line hashes the same as one with no eventKey member.
    if (it.key() == "eventKey" && it.value().is_null()) continue;
    if (it.value().is_string()) {
      members[it.key()] = quote(it.value().get<std::string>());
    } else if (it.value().is_number_unsigned()) {
      members[it.key()] = std::to_string(it.value().get<std::uint64_t>());
    } else {
      members[it.key()] = std::to_string(it.value().get<std::int64_t>());
    }
  }
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ",";
    out += quote(key) + ":" + value;
  }
  return out + "}";
}

inline std::string independent_entry_hash(const nlohmann::json& line) {
  return sha256_hex(canonical_entry_text(line));
}

// The line the program must have written for these values, key order of the
// journal line.
inline std::string expected_line_text(const nlohmann::json& line) {
  // Only these keys are written, and in this order, so a line with an extra member or a different
  // order fails the byte comparison.
  static const char* order[] = {"sequence",     "createdAtUnix", "action",     "entityType",
                                "entityId",     "summary",       "beforeJson", "afterJson",
                                "previousHash", "entryHash",     "eventKey"};
  std::string out = "{";
  for (const char* key : order) {
    if (!line.contains(key)) continue;
    const auto& v = line[key];
    if (out.size() > 1) out += ",";
    out += quote(key) + ":";
    if (v.is_string()) {
      out += quote(v.get<std::string>());
    } else if (v.is_number_unsigned()) {
      out += std::to_string(v.get<std::uint64_t>());
    } else {
      out += std::to_string(v.get<std::int64_t>());
    }
  }
  return out + "}";
}

// ---------------------------------------------------------------------------
// Files

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline unsigned file_mode(const fs::path& path) {
  struct stat st {};
  // A missing or unreadable path reads as mode 0.
  if (::stat(path.c_str(), &st) != 0) return 0;
  // Keeps the permission and special bits only, e.g. 0600.
  return st.st_mode & 07777;
}

// The journal's non-empty lines, without their line feeds.
inline std::vector<std::string> journal_lines(const fs::path& journal_dir) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(journal_dir / "audit-journal.jsonl"));
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines are skipped, including the empty tail after the final line feed.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

inline void write_journal_lines(const fs::path& journal_dir,
                                const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, ends in a line feed.
  for (const auto& l : lines) text += l + "\n";
  write_file(journal_dir / "audit-journal.jsonl", text);
}

// Checks the whole journal folder against an independent reading: every line
// byte-exact for its values, sequences 1..N, links, hashes and the state file.
// Answers the parsed lines.
inline std::vector<nlohmann::json> expect_sound_journal(const fs::path& journal_dir) {
  std::vector<nlohmann::json> parsed;
  std::string previous;
  // Sequences must run 1, 2, 3 with no gap or repeat.
  std::uint64_t expected = 1;
  for (const std::string& line : journal_lines(journal_dir)) {
    nlohmann::json v = nlohmann::json::parse(line);
    EXPECT_EQ(expected_line_text(v), line) << "line bytes";
    EXPECT_EQ(v["sequence"].get<std::uint64_t>(), expected);
    EXPECT_EQ(v["previousHash"].get<std::string>(), previous);
    EXPECT_EQ(independent_entry_hash(v), v["entryHash"].get<std::string>()) << line;
    // The next line must link to this hash.
    previous = v["entryHash"].get<std::string>();
    ++expected;
    parsed.push_back(std::move(v));
  }
  const std::string state = read_file(journal_dir / "journal-state.json");
  // The state file is compared as exact text: two-space indent and no trailing line feed. An empty
  // journal must give sequence 0 and an empty lastHash.
  EXPECT_EQ(state, "{\n  \"sequence\": " + std::to_string(expected - 1) +
                       ",\n  \"lastHash\": " + quote(previous) + "\n}");
  return parsed;
}

// ---------------------------------------------------------------------------
// Fixture pieces

using pennaroy::testing::TempDir;

inline pennaroy::Db open_migrated(const fs::path& db_path) {
  auto db = pennaroy::Db::open(db_path);
  EXPECT_TRUE(db) << db.error();
  // The schema is set up on the opened database before it is handed back.
  auto st = pennaroy::init_database(*db);
  EXPECT_TRUE(st) << st.error();
  return std::move(*db);
}

inline std::int64_t count_rows(pennaroy::Db& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st) << st.error();
  auto has = st->step();
  // The query must yield a row, and column 0 of that first row is the answer.
  EXPECT_TRUE(has && *has);
  return *st->col_i64(0);
}

inline std::string text_value(pennaroy::Db& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st) << st.error();
  auto has = st->step();
  EXPECT_TRUE(has && *has);
  auto v = st->col_text(0);
  // Gives an empty string when col_text returns no value.
  return v ? *v : std::string();
}

}  // namespace audit_test
