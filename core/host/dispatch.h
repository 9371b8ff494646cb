#pragma once
// The program's dispatcher: the table of every command that exists,
// assembled from the subsystem list (host/subsystems.def).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "access/command.h"

namespace pennaroy {

// Built on first use; the hosts build it at start-up, so that a command
// registered twice (std::logic_error) stops the program before it serves.
const CommandTable& command_table();

// Builds command_table() now; a command registered twice is the failure.
Status build_command_table();

// command_handler over command_table().
std::optional<CommandAnswer> command_handler(std::string_view name, const nlohmann::json& args,
                                             CommandContext& ctx);

}  // namespace pennaroy
