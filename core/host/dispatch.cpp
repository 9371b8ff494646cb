#include "host/dispatch.h"

#include <stdexcept>

namespace pennaroy {

#define PENNAROY_SUBSYSTEM(name) void register_##name##_commands(CommandTable& table);
#include "host/subsystems.def"
#undef PENNAROY_SUBSYSTEM

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
#define PENNAROY_SUBSYSTEM(name) register_##name##_commands(t);
#include "host/subsystems.def"
#undef PENNAROY_SUBSYSTEM
    return t;
  }();
  return table;
}

Status build_command_table() {
  try {
    command_table();
  } catch (const std::logic_error& e) {
    return fail(e.what());
  }
  return {};
}

std::optional<CommandAnswer> command_handler(std::string_view name, const nlohmann::json& args,
                                             CommandContext& ctx) {
  return command_handler(command_table(), name, args, ctx);
}

}  // namespace pennaroy
