/*
 * Decodes and checks UTF-8 one code point at a time. decode_utf8 is the strict single-sequence
 * decoder that validation, counting and trimming build on, while utf8_lossy repairs text using its
 * own byte ranges. Validation skips eight-byte words of pure ASCII before falling back to
 * decoding.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace pennaroy {

// Requires i < s.size(). The lead byte fixes the length and its payload bits, and each
// continuation byte adds six bits. Example: C3 A9 gives len 2 and cp = (0x03 << 6) | 0x29 = 0xE9.
// Overlong forms (C0 80 decodes to 0, below min 0x80), surrogates and values above U+10FFFF answer
// 0.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  if (c < 0x80) {
    out = c;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

bool is_valid_utf8(std::string_view s) {
  // Runs of ASCII, the bulk of every text here, are passed eight bytes at a
  // time; only the other bytes are decoded.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  for (std::size_t i = 0; i < s.size();) {
    if (i + 8 <= s.size()) {
      std::uint64_t word;
      // memcpy avoids an unaligned load. The word is tested only for any set high bit, so byte
      // order does not matter.
      std::memcpy(&word, s.data() + i, 8);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    char32_t cp;
    std::size_t n = decode_utf8(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t code_point_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    char32_t cp;
    std::size_t n = decode_utf8(s, i, cp);
    // An undecodable byte counts as one code point and advances by one.
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string utf8_lossy(std::string_view s) {
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint8_t c = byte(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Expected length and the allowed range of the second byte (which rules
    // out overlong forms, surrogates and code points above U+10FFFF).
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    // Bytes 80 to C1 and F5 to FF cannot start a sequence, and each becomes one U+FFFD.
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Take the longest valid prefix; an incomplete one becomes one U+FFFD.
    std::size_t k = 1;
    // Example: for E2 82 41 the loop stops at k = 2 because 41 is not a continuation byte. E2 82
    // becomes one U+FFFD, and i moves to 41, which is kept as "A".
    for (; k < len && i + k < s.size(); ++k) {
      std::uint8_t b = byte(i + k);
      bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
    }
    if (k == len) {
      out.append(s.substr(i, len));
    } else {
      out += kReplacement;
    }
    i += k;
  }
  return out;
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
  }
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

std::string_view trim_view(std::string_view s) {
  // Nearly every text starts and ends with a visible ASCII character.
  if (s.empty()) return s;
  auto visible_ascii = [](char c) { return c > 0x20 && c < 0x7F; };
  // Visible ASCII at both ends means there is nothing to trim.
  if (visible_ascii(s.front()) && visible_ascii(s.back())) return s;
  std::size_t start = 0;
  std::size_t end = s.size();
  // Leading.
  while (start < end) {
    char32_t cp;
    std::size_t n = decode_utf8(s, start, cp);
    // An invalid byte stops trimming and stays in the result.
    if (n == 0 || !is_unicode_white_space(cp)) break;
    start += n;
  }
  // Trailing: walk back to the start of the last code point.
  while (end > start) {
    std::size_t k = end - 1;
    while (k > start && (static_cast<std::uint8_t>(s[k]) & 0xC0) == 0x80) --k;
    char32_t cp;
    std::size_t n = decode_utf8(s, k, cp);
    if (n == 0 || k + n != end || !is_unicode_white_space(cp)) break;
    end = k;
  }
  return s.substr(start, end - start);
}

}  // namespace pennaroy
