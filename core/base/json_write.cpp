/*
 * Serialises text and JSON values into a caller's string. Strings pass through UTF-8 repair and
 * minimal escaping, and nlohmann values are walked recursively. JsonWriter streams records by
 * tracking, for each open container, whether a comma is due. Calls on a JsonWriter must nest: each
 * begin_* needs its end_*, and each key is followed by exactly one value or container.
 */
#include "base/json_write.h"

#include <charconv>
#include <cstdio>

#include "base/memory.h"
#include "base/utf8.h"

namespace pennaroy {

namespace {

void append_escaped(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      // Other control bytes have no short escape; c >> 4 is 0 or 1 here because c < 0x20.
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  // What is written must read back as JSON whatever the text held (an error
  // may quote bytes a caller sent): ill-formed UTF-8 becomes U+FFFD.
  if (is_valid_utf8(s)) {
    append_escaped(out, s);
  } else {
    append_escaped(out, utf8_lossy(s));
  }
}

std::string json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

namespace {

// Works for both nlohmann containers, so sorted and insertion-ordered objects share one walk.
// Strings and keys go through append_json_string rather than dump, so they get the same escaping
// and U+FFFD repair as all other text.
template <class J>
void append_any(std::string& out, const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: out += "null"; break;
    case nlohmann::json::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; break;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(v.template get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(v.template get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float: out += v.dump(); break;
    case nlohmann::json::value_t::string:
      append_json_string(out, v.template get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        append_any(out, item);
      }
      out.push_back(']');
      break;
    }
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, it.key());
        out.push_back(':');
        append_any(out, it.value());
      }
      out.push_back('}');
      break;
    }
    // Any other kind (binary or discarded) is written as null, so the output stays parseable.
    default: out += "null";
  }
}

}  // namespace

void append_json(std::string& out, const nlohmann::json& v) { append_any(out, v); }
void append_json(std::string& out, const nlohmann::ordered_json& v) { append_any(out, v); }
std::string to_json_text(const nlohmann::json& v) {
  std::string out;
  append_any(out, v);
  return out;
}
std::string to_json_text(const nlohmann::ordered_json& v) {
  std::string out;
  append_any(out, v);
  return out;
}

// The value right after a key takes no comma. Otherwise every item after the first in the
// innermost open container is preceded by one. With no container open, nothing is written.
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
  first_.push_back(true);
  return *this;
}
JsonWriter& JsonWriter::end_object() {
  out_.push_back('}');
  first_.pop_back();
  return *this;
}
JsonWriter& JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}
JsonWriter& JsonWriter::end_array() {
  out_.push_back(']');
  first_.pop_back();
  return *this;
}
JsonWriter& JsonWriter::key(std::string_view k) {
  separate();
  // Keys are the records' own names, plain ASCII letters: written as they
  // are; anything else goes through the escaping.
  bool plain = true;
  for (char c : k) {
    // For example, amount_cents is written as it stands, while a key with a space or a non-ASCII
    // byte goes through escaping and repair.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out_.push_back('"');
    out_.append(k);
    out_.push_back('"');
  } else {
    append_json_string(out_, k);
  }
  out_.push_back(':');
  after_key_ = true;
  return *this;
}
JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  append_json_string(out_, s);
  return *this;
}
JsonWriter& JsonWriter::value(std::int64_t n) {
  separate();
  char buf[24];
  // 24 bytes hold the longest int64, -9223372036854775808, which is 20 characters.
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  out_.append(buf, end);
  return *this;
}
JsonWriter& JsonWriter::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}
JsonWriter& JsonWriter::value(std::nullptr_t) {
  separate();
  out_ += "null";
  return *this;
}
JsonWriter& JsonWriter::value(const std::optional<std::int64_t>& n) {
  if (n) return value(*n);
  return value(nullptr);
}
JsonWriter& JsonWriter::value(const std::optional<std::string>& s) {
  if (s) return value(std::string_view(*s));
  return value(nullptr);
}
// Growing once to size + bytes avoids repeated doublings. The huge-page hint then covers the new
// buffer, and advise_huge_pages ignores blocks under 8 MiB.
void JsonWriter::reserve_more(std::size_t bytes) {
  if (out_.capacity() - out_.size() >= bytes) return;
  out_.reserve(out_.size() + bytes);
  advise_huge_pages(out_.data(), out_.capacity());
}

// The text is appended unchecked, so it must already be one complete JSON value.
JsonWriter& JsonWriter::raw(std::string_view json) {
  separate();
  out_.append(json);
  return *this;
}

}  // namespace pennaroy
