#pragma once
// The shape of a command: the context a binding runs with, its one answer,
// and the table from exact command name to binding. Each subsystem adds its
// commands to the table through its own register_..._commands function; the
// host assembles the program's table from the subsystem list.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/state.h"
#include "base/args.h"
#include "base/json_write.h"
#include "base/result.h"

namespace pennaroy {

// Everything a binding may be supplied with besides the JSON arguments.
struct CommandContext {
  AppState& state;
  AppHandle& app;
  WindowHandle* window = nullptr;  // null outside the window (headless host)
};

// One answer: on success `json` is the value's JSON text; on failure `json`
// is unused and `error` holds the plain text.
struct CommandAnswer {
  bool ok = false;
  std::string json;
  std::string error;

  static CommandAnswer value(std::string json_text) { return {true, std::move(json_text), {}}; }
  static CommandAnswer failure(std::string text) { return {false, {}, std::move(text)}; }
};

// A binding reads its arguments through `args`, which carries the command's
// name (written once, where the command is added) for the argument errors.
using CommandBinding = std::function<CommandAnswer(const Args& args, CommandContext& ctx)>;

class CommandTable {
 public:
  // A name already in the table is a programming error: it throws
  // std::logic_error naming the command, so the program fails at start-up
  // instead of one command silently replacing another.
  void add(std::string name, CommandBinding binding);
  // The binding and its name as stored in the table; nullptr when unknown.
  const std::pair<const std::string, CommandBinding>* find(std::string_view name) const;
  std::size_t size() const { return bindings_.size(); }
  // Every command name, sorted.
  std::vector<std::string> names() const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, CommandBinding, NameHash, std::equal_to<>> bindings_;
};

// Answers nullopt when the name is not in the table (the caller reports
// "command NAME not found"); otherwise the call's one answer. An exception
// escaping the command becomes its error text.
std::optional<CommandAnswer> command_handler(const CommandTable& table, std::string_view name,
                                             const nlohmann::json& args, CommandContext& ctx);

std::string command_not_found_text(std::string_view name);

// Helpers for bindings: turn a Result into an answer.
inline CommandAnswer answer_null(const Status& st) {
  return st ? CommandAnswer::value("null") : CommandAnswer::failure(st.error());
}
inline CommandAnswer answer_bool(const Result<bool>& r) {
  return r ? CommandAnswer::value(*r ? "true" : "false") : CommandAnswer::failure(r.error());
}
inline CommandAnswer answer_text(const Result<std::string>& r) {
  return r ? CommandAnswer::value(json_string(*r)) : CommandAnswer::failure(r.error());
}
template <class T>
CommandAnswer answer_record(const Result<T>& r) {
  return r ? CommandAnswer::value(to_json_text(*r)) : CommandAnswer::failure(r.error());
}
template <class T>
CommandAnswer answer_list(const Result<std::vector<T>>& r) {
  return r ? CommandAnswer::value(list_json_text(*r)) : CommandAnswer::failure(r.error());
}

// The answer of a command's result by its kind: a text, a list or a record.
template <class T>
CommandAnswer answer_value(const Result<T>& r) {
  if constexpr (std::is_same_v<T, std::string>) {
    return answer_text(r);
  } else if constexpr (requires(const T& v) {
                         v.size();
                         v.begin();
                       }) {
    return answer_list(r);
  } else {
    return answer_record(r);
  }
}

// A command that takes an input record and a session token and runs on the
// shared state.
template <class Input, class T>
using InputCommand = Result<T> (*)(const Input& input, std::string_view session_token,
                                   AppState& state);

// Adds a command that binds `input` then `sessionToken`, in that order (an
// argument error answers before the command runs, so before its gate), and
// answers the command's text, list or record.
template <class Input, class T>
void add_input_command(CommandTable& table, std::string name, InputCommand<Input, T> run) {
  table.add(std::move(name), [run](const Args& args, CommandContext& ctx) {
    auto input = args.input<Input>();
    if (!input) return CommandAnswer::failure(input.error());
    auto token = args.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_value(run(*input, *token, ctx.state));
  });
}

// Adds a command that binds only `sessionToken` and runs on the shared state.
template <class T>
void add_token_command(CommandTable& table, std::string name,
                       Result<T> (*run)(std::string_view session_token, AppState& state)) {
  table.add(std::move(name), [run](const Args& args, CommandContext& ctx) {
    auto token = args.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_value(run(*token, ctx.state));
  });
}

// A session gate: answers the (extended) session or refuses the call.
using SessionGate = Result<LocalSession> (*)(std::string_view token, AppSessions& sessions);
template <class T>
using ListLoader = Result<std::vector<T>> (*)(Db& db);

// Runs one list command: the gate first, so a refused call never takes
// AppDb; then AppDb is held for the whole load and the loader's answer is
// passed on unchanged. Nothing is written; the gate's sliding expiry is the
// only lasting effect.
template <class T>
Result<std::vector<T>> run_list_command(AppState& state, std::string_view token, SessionGate gate,
                                        ListLoader<T> loader) {
  PR_TRY(gate(token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  return loader(*conn);
}

// Adds a list command that reads the one key `sessionToken`; an argument
// error answers before the gate, so no session is looked up or extended.
template <class T>
void add_list_command(CommandTable& table, std::string name, SessionGate gate,
                      ListLoader<T> loader) {
  table.add(std::move(name), [gate, loader](const Args& args, CommandContext& ctx) {
    auto token = args.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(run_list_command(ctx.state, *token, gate, loader));
  });
}

}  // namespace pennaroy
