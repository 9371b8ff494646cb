#pragma once
// The program's dispatcher: the table of every command that exists, with
// the tables and sign-in lists the subsystems registered beside their
// commands, assembled from the subsystem list (host/subsystems.def).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "access/command.h"
#include "access/registry.h"

namespace pennaroy {

using RegisterSubsystem = void (*)(SubsystemRegistry& registry);

// Everything the subsystems registered, assembled: the command table, and
// the tables and the sign-in lists in the order the program uses them.
struct ProgramRegistry {
  CommandTable commands;
  RegisteredParts parts;
};

// One line of the subsystem list: the folder's name and its registration.
struct ProgramSubsystem {
  std::string_view name;
  RegisterSubsystem add;
};

// The subsystem list (host/subsystems.def), in its order. The tests of the
// program's fixed commands, tables and sign-in lists use it to tell what a
// later subsystem added after them.
std::span<const ProgramSubsystem> program_subsystems();

// Calls every subsystem of the list in its order, then `extra` (tests build
// a program with a subsystem of their own). A command or sign-in list
// registered twice, or a sign-in list of the fixed answer left unregistered,
// throws std::logic_error naming it.
ProgramRegistry build_registry(std::span<const RegisterSubsystem> extra = {});

// Built on first use, which also installs its tables and sign-in lists
// (store/registry.h); the hosts build it at start-up, before the database
// is opened, so that a command registered twice (std::logic_error) stops the
// program before it serves.
const CommandTable& command_table();

// Builds command_table() now; a command registered twice is the failure.
Status build_command_table();

// The answer of a command whose change committed but whose usual answer
// could not be built: {"savedButNotRefreshed": REASON}.
std::string saved_not_refreshed_json(std::string_view reason);

// command_handler over command_table(). A command that fails after one of
// its audited changes committed is answered as saved: the value
// saved_not_refreshed_json(its error text).
std::optional<CommandAnswer> command_handler(std::string_view name, const nlohmann::json& args,
                                             CommandContext& ctx);

}  // namespace pennaroy
