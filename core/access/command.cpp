/*
 * Implements the command table: bindings are stored in an unordered map by name and looked up by
 * string_view without building a string. command_handler finds a binding, runs it with the name as
 * stored, and turns any escaping exception into a failure answer.
 */
#include "access/command.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace pennaroy {

void CommandTable::add(std::string name, CommandBinding binding) {
  // try_emplace leaves an existing binding untouched when the name is already present, so the
  // first binding stays in the table and the throw reports the clash.
  auto [it, added] = bindings_.try_emplace(std::move(name), std::move(binding));
  if (!added) throw std::logic_error("command " + it->first + " is registered twice");
}

const std::pair<const std::string, CommandBinding>* CommandTable::find(
    std::string_view name) const {
  auto it = bindings_.find(name);
  return it == bindings_.end() ? nullptr : &*it;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> names;
  names.reserve(bindings_.size());
  for (const auto& [name, binding] : bindings_) names.push_back(name);
  // Sorted because the order in which an unordered_map is walked is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

std::optional<CommandAnswer> command_handler(const CommandTable& table, std::string_view name,
                                             const nlohmann::json& args, CommandContext& ctx) {
  const auto* entry = table.find(name);
  if (entry == nullptr) return std::nullopt;
  // A lock the command held while the exception unwound stays poisoned
  // (Guarded); the call itself is still answered, with the exception's text.
  try {
    // The stored name is passed into Args, so argument errors name the command exactly as it was
    // registered.
    return entry->second(Args(args, entry->first), ctx);
  } catch (const std::exception& e) {
    return CommandAnswer::failure(e.what());
  } catch (...) {
    return CommandAnswer::failure("the command failed unexpectedly");
  }
}

}  // namespace pennaroy
