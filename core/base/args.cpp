/*
 * Binds command arguments from JSON. parse_json runs nlohmann's parser with a callback that tracks
 * member names per open object: it refuses texts nested too deep and refuses or marks repeated
 * members. InputReader reads one input record's fields, by name from an object or by position from
 * an array. Args reads the command's top-level keys. Both readers have a probe mode that notes
 * each name read and answers a blank value instead of touching the JSON. Their error texts are
 * built from argument_error_text, invalid and out_of_range.
 */
#include "base/args.h"

#include <limits>
#include <set>
#include <vector>

#include "base/money.h"
#include "base/utf8.h"

namespace pennaroy {

namespace {

// For key "path" and command "restore", what "x" gives "invalid args `path` for command `restore`:
// x".
std::string argument_error_text(std::string_view key, std::string_view command,
                                std::string_view what) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(what);
}

// Parses one JSON value. A member given twice in an object nested no deeper
// than `refuse_depth` (the outermost object is depth 1) refuses the whole
// text; one given twice deeper is noted on its object under
// kDuplicateMemberMark, for the record reader to refuse.
Result<nlohmann::json> parse_json(std::string_view text, std::size_t refuse_depth) {
  // One frame per object still open: the names seen in it so far, and the first repeated name when
  // that object lies deeper than refuse_depth.
  struct Frame {
    std::set<std::string> keys;
    std::string duplicate;
  };
  std::vector<Frame> frames;
  std::string refused;
  // Set when any key anywhere equals kDuplicateMemberMark, so no text can forge the mark on its
  // own objects.
  bool reserved = false;
  // Thrown out of the callback to abandon the parse at once; it is caught below as its own type,
  // apart from nlohmann's exceptions.
  struct TooDeep {};
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    // `depth` counts the containers around the one that starts here.
    if ((event == E::object_start || event == E::array_start) &&
        depth >= static_cast<int>(kMaxJsonNesting)) {
      // A container with 100 containers around it would be the 101st level, so 100 levels pass and
      // the next one is refused.
      throw TooDeep{};
    }
    if (event == E::object_start) {
      // Only objects push frames, so frames.size() counts enclosing objects; arrays between them
      // add nothing to it.
      frames.emplace_back();
    } else if (event == E::object_end) {
      if (frames.empty()) return true;
      // At object_end, `parsed` is the finished object, so the mark is written before the object
      // is stored in its parent. Only the first repeated name of each object is kept.
      if (!frames.back().duplicate.empty() && parsed.is_object()) {
        parsed[std::string(kDuplicateMemberMark)] = frames.back().duplicate;
      }
      frames.pop_back();
    } else if (event == E::key && !frames.empty()) {
      const auto& k = parsed.get_ref<const std::string&>();
      if (k == kDuplicateMemberMark) reserved = true;
      Frame& frame = frames.back();
      // insert reports false on a repeat. With refuse_depth 2, {"args":{"input":{"a":1,"a":2}}}
      // puts "a" at frame depth 3, so it is marked on the input object rather than refused.
      if (!frame.keys.insert(k).second) {
        if (frames.size() <= refuse_depth) {
          // Only the first refused name is reported, even when several repeat.
          if (refused.empty()) refused = k;
        } else if (frame.duplicate.empty()) {
          frame.duplicate = k;
        }
      }
    }
    return true;
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text.begin(), text.end(), callback);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("invalid JSON: ") + e.what());
  } catch (const TooDeep&) {
    return fail(kJsonTooDeepText);
  }
  // A reserved name wins over a duplicate, so a text using the mark is never reported as a plain
  // duplicate.
  if (reserved) return fail("invalid JSON: reserved member name");
  if (!refused.empty()) return fail("duplicate field `" + refused + "`");
  return value;
}

}  // namespace

Result<nlohmann::json> parse_arguments(std::string_view text) {
  // Every object lies within this depth, so every repeat refuses and no mark is ever written.
  return parse_json(text, std::numeric_limits<std::size_t>::max());
}

Result<nlohmann::json> parse_request(std::string_view text) {
  // Depth 1 is the envelope, depth 2 its arguments object.
  return parse_json(text, 2);
}

// -3 gives "integer `-3`", "a" gives "string \"a\"" with its quotes, and [1] gives "sequence".
std::string describe_json_value(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      // nlohmann stores positive integers it parsed as unsigned, so both integer kinds must print
      // the same way.
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::optional<std::int64_t> json_to_i64(const nlohmann::json& v) {
  // is_number_integer is true for unsigned values too, hence the second test. A float such as 1.0
  // fails both tests and gives nothing.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    // 9223372036854775808 (2^63) exceeds the i64 maximum and gives nothing.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
  }
  return std::nullopt;
}

namespace {

std::string invalid(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string out_of_range(const nlohmann::json& found) {
  // An integer too large for i64 reads "invalid value: integer `...`, expected i64". Any other
  // kind reads "invalid type".
  if (found.is_number_unsigned() || found.is_number_integer()) {
    return "invalid value: " + describe_json_value(found) + ", expected i64";
  }
  return invalid(found, "i64");
}

}  // namespace

// An array of 3 values for a 2-field record fails with "invalid length 3, expected struct
// LoginInput with 2 elements".
Result<InputReader> InputReader::open(const nlohmann::json& value, std::string_view record,
                                      std::size_t field_count) {
  std::string name = "struct " + std::string(record);
  if (value.is_object()) {
    auto mark = value.find(kDuplicateMemberMark);
    // The mark left by parse_request is reported here, naming the record, and only when a command
    // actually opens this record.
    if (mark != value.end() && mark->is_string()) {
      return fail("duplicate field `" + mark->get<std::string>() + "` (" + name + ")");
    }
    return InputReader(&value, name);
  }
  if (value.is_array()) {
    if (value.size() != field_count) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected " + name +
                  " with " + std::to_string(field_count) + " element" +
                  (field_count == 1 ? "" : "s"));
    }
    return InputReader(&value, name);
  }
  return fail(invalid(value, name));
}

InputReader InputReader::probing(std::string_view record, ArgumentProbe& probe) {
  // Static, so the pointer held in the reader stays valid after this call returns.
  static const nlohmann::json blank_record = nlohmann::json::object();
  InputReader reader(&blank_record, "struct " + std::string(record));
  reader.probe_ = &probe;
  return reader;
}

bool InputReader::probed(std::string_view name, bool optional) const {
  if (probe_ == nullptr) return false;
  (optional ? probe_->optional_input_fields : probe_->input_fields).emplace_back(name);
  return true;
}

std::string InputReader::missing_field(std::string_view name) const {
  return "missing field `" + std::string(name) + "` (" + record_ + ")";
}

const nlohmann::json* InputReader::member(std::size_t index, std::string_view name) const {
  if (probed(name)) {
    // A probe answers an empty list, so callers that walk a nested list see no items and read
    // nothing further.
    static const nlohmann::json blank_list = nlohmann::json::array();
    return &blank_list;
  }
  // The index must be below field_count; open has checked that against the array's size.
  if (value_->is_array()) return &(*value_)[index];
  auto it = value_->find(name);
  if (it == value_->end()) return nullptr;
  return &*it;
}

Result<std::string> InputReader::text(std::size_t index, std::string_view name) const {
  if (probed(name)) return std::string();
  const auto* v = member(index, name);
  if (v == nullptr) return fail(missing_field(name));
  if (!v->is_string())
    return fail(invalid(*v, "a string") + " (field `" + std::string(name) + "` of " + record_ +
                ")");
  return v->get<std::string>();
}

Result<std::optional<std::string>> InputReader::opt_text(std::size_t index,
                                                         std::string_view name) const {
  if (probed(name, true)) return std::optional<std::string>{};
  const auto* v = member(index, name);
  // An explicit null counts as absent for the optional readers.
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string())
    return fail(invalid(*v, "a string") + " (field `" + std::string(name) + "` of " + record_ +
                ")");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::int64_t> InputReader::i64(std::size_t index, std::string_view name) const {
  if (probed(name)) return std::int64_t{0};
  const auto* v = member(index, name);
  if (v == nullptr) return fail(missing_field(name));
  auto n = json_to_i64(*v);
  if (!n) return fail(out_of_range(*v) + " (field `" + std::string(name) + "` of " + record_ + ")");
  return *n;
}

Result<std::int64_t> InputReader::amount_cents(std::size_t index, std::string_view name) const {
  PR_ASSIGN(std::int64_t cents, i64(index, name));
  // The bound is symmetric: -kMaxAmountCents and kMaxAmountCents both pass, and one cent beyond
  // either fails.
  if (cents > kMaxAmountCents || cents < -kMaxAmountCents) {
    return fail("`" + std::string(name) + "` is too large: an amount may be at most " +
                std::to_string(kMaxAmountCents) + " cents ($1,000,000,000.00), positive or " +
                "negative (" + record_ + ")");
  }
  return cents;
}

Result<std::optional<std::int64_t>> InputReader::opt_i64(std::size_t index,
                                                         std::string_view name) const {
  if (probed(name, true)) return std::optional<std::int64_t>{};
  const auto* v = member(index, name);
  if (v == nullptr || v->is_null()) return std::optional<std::int64_t>{};
  auto n = json_to_i64(*v);
  if (!n) return fail(out_of_range(*v) + " (field `" + std::string(name) + "` of " + record_ + ")");
  return std::optional<std::int64_t>(*n);
}

Result<bool> InputReader::boolean(std::size_t index, std::string_view name) const {
  if (probed(name)) return false;
  const auto* v = member(index, name);
  if (v == nullptr) return fail(missing_field(name));
  if (!v->is_boolean())
    return fail(invalid(*v, "a boolean") + " (field `" + std::string(name) + "` of " + record_ +
                ")");
  return v->get<bool>();
}

const nlohmann::json& Args::blank_arguments() {
  // Static, because args_ is a reference and must outlive every Args that probes.
  static const nlohmann::json blank = nlohmann::json::object();
  return blank;
}

bool Args::probed(std::string_view key, bool optional) const {
  if (probe_ == nullptr) return false;
  (optional ? probe_->optional_keys : probe_->keys).emplace_back(key);
  return true;
}

const nlohmann::json* Args::find(std::string_view key) const {
  // Arguments that are not an object (null, an array) make every key read as missing.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end()) return nullptr;
  return &*it;
}

std::string Args::missing(std::string_view key) const {
  return error(key, "command " + command_ + " missing required key " + std::string(key));
}

std::string Args::error(std::string_view key, std::string_view what) const {
  return argument_error_text(key, command_, what);
}

std::optional<std::string> path_argument_error(std::string_view path) {
  // NUL is tested before blankness, so a lone NUL is refused rather than left to the command.
  if (path.find('\0') != std::string_view::npos) {
    return std::string("a path must not contain a NUL character");
  }
  if (is_blank(path)) return std::nullopt;
  // "data/x" is refused here, while "/data/x" passes.
  if (path.front() != '/') return std::string("a path must be absolute (start with \"/\")");
  return std::nullopt;
}

std::optional<std::string> path_argument_refusal(std::string_view command, std::string_view key,
                                                 std::string_view path) {
  auto refused = path_argument_error(path);
  if (!refused) return std::nullopt;
  return argument_error_text(key, command, *refused);
}

Result<std::string> Args::text(std::string_view key) const {
  if (probed(key)) return std::string();
  const auto* v = find(key);
  if (v == nullptr) return fail(missing(key));
  if (!v->is_string()) return fail(error(key, invalid(*v, "a string")));
  return v->get<std::string>();
}

Result<std::string> Args::path_text(std::string_view key) const {
  // A probe's blank text passes this check, since blank paths are left to the command.
  PR_ASSIGN(std::string path, text(key));
  if (auto refused = path_argument_error(path)) return fail(error(key, *refused));
  return path;
}

Result<std::optional<std::string>> Args::opt_text(std::string_view key) const {
  if (probed(key, true)) return std::optional<std::string>{};
  const auto* v = find(key);
  // As in InputReader, null reads as nothing rather than as a type error.
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return fail(error(key, invalid(*v, "a string")));
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::optional<std::int64_t>> Args::opt_i64(std::string_view key) const {
  if (probed(key, true)) return std::optional<std::int64_t>{};
  const auto* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<std::int64_t>{};
  auto n = json_to_i64(*v);
  // A float or a string gives "invalid type", and an oversized integer gives "invalid value", each
  // wrapped with the key and command.
  if (!n) return fail(error(key, out_of_range(*v)));
  return std::optional<std::int64_t>(*n);
}

}  // namespace pennaroy
