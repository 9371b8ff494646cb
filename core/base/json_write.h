#pragma once
// The one JSON writer of the core: compact output, keys in the order written,
// escaping only '"', '\\' and characters below U+0020; everything else is
// copied as raw UTF-8, except that ill-formed UTF-8 is written as U+FFFD (one
// per maximal ill-formed subpart), so the output is always valid UTF-8.
// Answers, audit images, journal lines and the journal state file are all
// written with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pennaroy {

void append_json_string(std::string& out, std::string_view s);
std::string json_string(std::string_view s);

// Writes any nlohmann value (object keys in the container's own order:
// sorted for nlohmann::json, insertion order for nlohmann::ordered_json).
void append_json(std::string& out, const nlohmann::json& v);
void append_json(std::string& out, const nlohmann::ordered_json& v);
std::string to_json_text(const nlohmann::json& v);
std::string to_json_text(const nlohmann::ordered_json& v);

// Streaming writer for records: handles commas between members and items.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view k);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(std::int64_t n);
  JsonWriter& value(int n) { return value(static_cast<std::int64_t>(n)); }
  JsonWriter& value(bool b);
  JsonWriter& value(std::nullptr_t);
  JsonWriter& value(const std::optional<std::int64_t>& n);
  JsonWriter& value(const std::optional<std::string>& s);
  // Inserts already-serialised JSON text as one value.
  JsonWriter& raw(std::string_view json);
  // Makes room for about `bytes` more at once (a hint: the text still grows
  // as needed). A large answer built by appending would otherwise be copied
  // at every doubling.
  void reserve_more(std::size_t bytes);
  // The length of the text so far, in bytes (with whatever it held before
  // the writer began).
  std::size_t size() const { return out_.size(); }

  template <class T>
  JsonWriter& member(std::string_view k, const T& v) {
    key(k);
    return value(v);
  }

 private:
  void separate();
  std::string& out_;
  std::vector<bool> first_;  // per open container: no item written yet
  bool after_key_ = false;
};

// Records implement: void write_json(JsonWriter&) const;
template <class T>
std::string to_json_text(const T& record) requires requires(const T& r, JsonWriter& w) {
  r.write_json(w);
}
{
  std::string out;
  JsonWriter w(out);
  record.write_json(w);
  return out;
}

template <class T>
void write_json_list(JsonWriter& w, const std::vector<T>& items) {
  w.begin_array();
  for (const auto& item : items) item.write_json(w);
  w.end_array();
}

// About how many bytes `items` take as JSON, from a sample spread over the
// list (with a quarter to spare); for reserving before writing a long list.
template <class T>
std::size_t json_list_size_estimate(const std::vector<T>& items) {
  constexpr std::size_t kSample = 64;
  if (items.size() <= kSample) return 2 + items.size() * 256;
  std::string sample;
  JsonWriter w(sample);
  w.begin_array();
  for (std::size_t i = 0; i < kSample; ++i) items[i * items.size() / kSample].write_json(w);
  return sample.size() / kSample * items.size() / 4 * 5 + 64;
}

template <class T>
std::string list_json_text(const std::vector<T>& items) {
  std::string out;
  JsonWriter w(out);
  write_json_list(w, items);
  return out;
}

}  // namespace pennaroy
