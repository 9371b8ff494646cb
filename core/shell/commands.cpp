/*
 * The shell subsystem's registration hook; it adds no command.
 */
#include "shell/dispatch.h"

namespace pennaroy {

void register_shell_commands(CommandTable& table) { (void)table; }

}  // namespace pennaroy
