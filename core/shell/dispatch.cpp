/*
 * Maps command names to bindings and runs them. command_table builds one shared table on first use
 * by calling each subsystem's register function in turn. command_handler looks a name up, answers
 * nullopt for an unknown one and otherwise runs the binding, turning any exception that escapes it
 * into a failure answer.
 */
#include "shell/dispatch.h"

#include <exception>

namespace pennaroy {

void CommandTable::add(std::string name, CommandBinding binding) {
  // This assigns rather than inserts: adding a name that already exists replaces its binding, so
  // of two registrations under one name the later one in command_table's order wins.
  bindings_[std::move(name)] = std::move(binding);
}

const CommandBinding* CommandTable::find(std::string_view name) const {
  // The shortest command name has 5 bytes, the longest 34.
  if (name.size() < 5 || name.size() > 34) return nullptr;
  auto it = bindings_.find(std::string(name));
  return it == bindings_.end() ? nullptr : &it->second;
}

const CommandTable& command_table() {
  // A function-local static is built once, on the first call, and the language makes that
  // initialization thread-safe; every later call returns the same table.
  static const CommandTable table = [] {
    CommandTable t;
    register_store_commands(t);
    register_shell_commands(t);
    register_access_commands(t);
    register_audit_commands(t);
    register_access_admin_commands(t);
    register_funds_commands(t);
    register_close_commands(t);
    return t;
  }();
  return table;
}

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

std::optional<CommandAnswer> command_handler(std::string_view name, const nlohmann::json& args,
                                             CommandContext& ctx) {
  return command_handler(command_table(), name, args, ctx);
}

std::optional<CommandAnswer> command_handler(const CommandTable& table, std::string_view name,
                                             const nlohmann::json& args, CommandContext& ctx) {
  const CommandBinding* binding = table.find(name);
  if (binding == nullptr) return std::nullopt;
  // A lock the command held while the exception unwound stays poisoned
  // (Guarded); the call itself is still answered, with the exception's text.
  try {
    return (*binding)(args, ctx);
  } catch (const std::exception& e) {
    return CommandAnswer::failure(e.what());
  } catch (...) {
    return CommandAnswer::failure("the command failed unexpectedly");
  }
}

}  // namespace pennaroy
