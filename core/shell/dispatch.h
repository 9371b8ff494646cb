#pragma once
// The command dispatcher: one table from exact command name to binding.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "shell/args.h"
#include "shell/json_write.h"
#include "shell/result.h"
#include "shell/state.h"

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

using CommandBinding = std::function<CommandAnswer(const nlohmann::json& args, CommandContext& ctx)>;

class CommandTable {
 public:
  void add(std::string name, CommandBinding binding);
  const CommandBinding* find(std::string_view name) const;
  std::size_t size() const { return bindings_.size(); }

 private:
  std::unordered_map<std::string, CommandBinding> bindings_;
};

// The table of every command that exists.
const CommandTable& command_table();

// Answers nullopt when the name is not a command (the caller reports
// "command NAME not found"); otherwise the call's one answer. An exception
// escaping the command becomes its error text.
std::optional<CommandAnswer> command_handler(std::string_view name, const nlohmann::json& args,
                                             CommandContext& ctx);
// The same over a given table (the program uses command_table()).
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

// Each subsystem adds its commands here.
void register_store_commands(CommandTable& table);
void register_shell_commands(CommandTable& table);
void register_access_commands(CommandTable& table);
void register_audit_commands(CommandTable& table);
void register_access_admin_commands(CommandTable& table);
void register_funds_commands(CommandTable& table);
void register_close_commands(CommandTable& table);

}  // namespace pennaroy
