#pragma once
// Argument binding for commands: reads JSON keys and input records with the
// shell's argument errors, which name the key, the command and the fault.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pennaroy {

// Arrays and objects nested deeper than this are refused by both parsers,
// before any value is built: far above any real request (a handful of
// levels), and low enough that nothing that walks a value recursively can
// run out of stack.
inline constexpr std::size_t kMaxJsonNesting = 100;
inline constexpr const char* kJsonTooDeepText =
    "invalid JSON: arrays and objects nested deeper than 100 levels";

// Parses one JSON text; a member that appears twice in any object is refused.
Result<nlohmann::json> parse_arguments(std::string_view text);

// Parses one call as a host receives it, {"cmd": NAME, "args": OBJECT}. A
// member given twice in the envelope or among the arguments themselves is
// refused here; one given twice deeper (inside an input record) is noted on
// its object instead, so that the record's reader refuses it with the key
// and the command named, and only when the command reads that record.
Result<nlohmann::json> parse_request(std::string_view text);

// The member under which parse_request notes a duplicated member name on an
// object; a text that uses this name itself is refused.
inline constexpr std::string_view kDuplicateMemberMark{"\0duplicate member", 17};

// Describes a JSON value for "invalid type" messages.
std::string describe_json_value(const nlohmann::json& v);

// The keys a command reads, as a probe records them: the listing of the
// command table (host/command_listing.h) runs every binding once with a probe
// instead of arguments, so the keys come from the bindings themselves and
// never from a second list that could drift from them. A key read with an
// opt_ reader is optional; any other read requires it.
struct ArgumentProbe {
  std::vector<std::string> keys;
  std::vector<std::string> optional_keys;
  std::vector<std::string> input_fields;  // of the `input` record
  std::vector<std::string> optional_input_fields;
};

// Reads the fields of one input record, from an object by member name or
// from an array of exactly `field_count` values by position. Errors are the
// reader's own message ("missing field `x`", "duplicate field `x`",
// "invalid type: ..., expected ..."), naming the record as "struct Name".
class InputReader {
 public:
  // Fails when the value is neither an object nor an array of the right
  // length, or is an object with a member given twice.
  static Result<InputReader> open(const nlohmann::json& value, std::string_view record,
                                  std::size_t field_count);
  // A reader that notes each field name in `probe` and answers the blank
  // value of its kind ("", 0, false, nothing, an empty list).
  static InputReader probing(std::string_view record, ArgumentProbe& probe);

  Result<std::string> text(std::size_t index, std::string_view name) const;
  Result<std::optional<std::string>> opt_text(std::size_t index, std::string_view name) const;
  Result<std::int64_t> i64(std::size_t index, std::string_view name) const;
  // An amount in cents: an i64 whose size is at most kMaxAmountCents
  // (base/money.h), negative amounts included. Refused here, as the input is
  // read, so that no later rule (balances, locks) ever sees a larger one.
  Result<std::int64_t> amount_cents(std::size_t index, std::string_view name) const;
  Result<std::optional<std::int64_t>> opt_i64(std::size_t index, std::string_view name) const;
  Result<bool> boolean(std::size_t index, std::string_view name) const;
  // The raw member (for nested lists); nullptr when missing.
  const nlohmann::json* member(std::size_t index, std::string_view name) const;

 private:
  std::string missing_field(std::string_view name) const;
  InputReader(const nlohmann::json* value, std::string record)
      : value_(value), record_(std::move(record)) {}
  // Notes the field in the probe; true when this reader is a probe.
  bool probed(std::string_view name, bool optional = false) const;
  const nlohmann::json* value_;
  std::string record_;
  ArgumentProbe* probe_ = nullptr;
};

// Reads whole-number JSON integers that fit a signed 64-bit integer.
std::optional<std::int64_t> json_to_i64(const nlohmann::json& v);

// Why a path argument is refused, or nothing. Every path a command takes is
// checked before the command touches anything: the system calls would cut a
// path at a NUL (so "folder\0x" would act on "folder"), and a relative path
// would resolve against the program's working folder, which the user never
// chose. A blank path is left to the command, whose own text asks for one.
// A command that trims its path checks the trimmed text, after the checks
// that come before it in its own order (the session gate, a password's
// length): surrounding white space is not a fault of the path.
std::optional<std::string> path_argument_error(std::string_view path);

// The whole refusal of `command`'s path argument `key` ("invalid args `key`
// for command `command`: ..."), or nothing when the path may be used.
std::optional<std::string> path_argument_refusal(std::string_view command, std::string_view key,
                                                 std::string_view path);

// Input records provide:
//   static constexpr std::string_view kName = "LoginInput";
//   static constexpr std::size_t kFields = 2;
//   static Result<LoginInput> read(const InputReader& r);
class Args {
 public:
  Args(const nlohmann::json& args, std::string_view command) : args_(args), command_(command) {}
  // Arguments that are only a probe: every read notes its key in `probe` and
  // answers the blank value of its kind (an empty text, nothing, an input
  // record of blank fields), so the binding goes on to its next key. The
  // command then runs on those blanks: a probe is run only on a throwaway
  // state, where the blank session token and blank paths are refused.
  Args(std::string_view command, ArgumentProbe& probe)
      : args_(blank_arguments()), command_(command), probe_(&probe) {}

  Result<std::string> text(std::string_view key) const;
  // A path the command uses exactly as given (never trimmed), checked here
  // as it is read: see path_argument_error.
  Result<std::string> path_text(std::string_view key) const;
  Result<std::optional<std::string>> opt_text(std::string_view key) const;
  Result<std::optional<std::int64_t>> opt_i64(std::string_view key) const;

  template <class R>
  Result<R> input() const {
    if (probe_ != nullptr) {
      probe_->keys.emplace_back("input");
      auto blank = R::read(InputReader::probing(R::kName, *probe_));
      // A record that refuses blanks would stop the binding before its
      // later keys, and the listing would leave them out without a word.
      if (!blank)
        throw std::logic_error(std::string(R::kName) + " refuses a probe: " + blank.error());
      return blank;
    }
    const nlohmann::json* v = find("input");
    if (v == nullptr) return fail(missing("input"));
    auto reader = InputReader::open(*v, R::kName, R::kFields);
    if (!reader) return fail(error("input", reader.error()));
    auto record = R::read(*reader);
    if (!record) return fail(error("input", record.error()));
    return std::move(*record);
  }

  std::string_view command() const { return command_; }
  // The arguments as given (any JSON value).
  const nlohmann::json& json() const { return args_; }

 private:
  static const nlohmann::json& blank_arguments();
  // Notes the key in the probe; true when these arguments are a probe.
  bool probed(std::string_view key, bool optional = false) const;
  const nlohmann::json* find(std::string_view key) const;
  std::string missing(std::string_view key) const;
  std::string error(std::string_view key, std::string_view what) const;
  const nlohmann::json& args_;
  std::string command_;
  ArgumentProbe* probe_ = nullptr;
};

}  // namespace pennaroy
