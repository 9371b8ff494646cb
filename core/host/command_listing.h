#pragma once
// The command table as data: every command's name with the argument keys its
// binding reads, for the check that the front end's typed command map asks
// for nothing the core does not read.
#include <string>

#include "access/command.h"

namespace pennaroy {

// {"name": {"keys", "optionalKeys", "inputFields", "optionalInputFields"}}
// by name, each a sorted list of names (base/args.h, ArgumentProbe). Found by running every binding
// once with a probe for arguments (base/args.h), so the commands do run: `ctx` must be a throwaway
// state that nothing else uses, since a command that takes no session (accepting the legal terms,
// say) may write to it.
std::string list_command_arguments(const CommandTable& table, CommandContext& ctx);

}  // namespace pennaroy
