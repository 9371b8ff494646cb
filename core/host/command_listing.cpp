#include "host/command_listing.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace pennaroy {

namespace {

nlohmann::json sorted_set(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::string list_command_arguments(const CommandTable& table, CommandContext& ctx) {
  nlohmann::json listing = nlohmann::json::object();
  for (const std::string& name : table.names()) {
    ArgumentProbe probe;
    // The answer is only the blanks' refusal. A command that throws on blank
    // arguments is a fault of its own, and the exception goes to the caller.
    (void)table.find(name)->second(Args(name, probe), ctx);
    listing[name] = {
        {"keys", sorted_set(std::move(probe.keys))},
        {"optionalKeys", sorted_set(std::move(probe.optional_keys))},
        {"inputFields", sorted_set(std::move(probe.input_fields))},
        {"optionalInputFields", sorted_set(std::move(probe.optional_input_fields))},
    };
  }
  return listing.dump(2);
}

}  // namespace pennaroy
