#include "answer_handoff.h"

#include <algorithm>

#include "base/json_write.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace pennaroy::app {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escape(std::string& out, char32_t unit) {
  const char text[6] = {'\\',
                        'u',
                        kHex[(unit >> 12) & 0xF],
                        kHex[(unit >> 8) & 0xF],
                        kHex[(unit >> 4) & 0xF],
                        kHex[unit & 0xF]};
  out.append(text, sizeof text);
}

}  // namespace

std::string ascii_json(std::string json) {
  const auto first = std::find_if(json.begin(), json.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // With no byte above 0x7F, the text goes back as it came in.
  if (first == json.end()) return json;
  // The core writes well-formed UTF-8; anything else is read the way the
  // page's decoder would have read it.
  if (!is_valid_utf8(json)) json = utf8_lossy(json);

  std::string out;
  out.reserve(json.size() + json.size() / 8);
  const std::string_view s(json);
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    out.append(s.substr(start, i - start));
    if (i == s.size()) break;
    char32_t cp = 0;
    i += decode_utf8(s, i, cp);  // well-formed by now: never 0
    if (cp > 0xFFFF) {
      // Above U+FFFF, a surrogate pair is written: U+1F600 gives v = 0xF600, then 0xD83D and
      // 0xDE00.
      const char32_t v = cp - 0x10000;
      append_escape(out, 0xD800 + (v >> 10));
      append_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_escape(out, cp);
    }
  }
  return out;
}

std::string new_answer_key() {
  // Dashes are dropped, so only the UUID's hex digits follow the k.
  std::string key = "k";
  for (char c : random_uuid_v4()) {
    if (c != '-') key += c;
  }
  return key;
}

std::string answer_in_reply(std::string_view key) {
  return "{\"answerIn\":" + json_string(key) + "}";
}

}  // namespace pennaroy::app
