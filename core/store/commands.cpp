#include "shell/dispatch.h"

namespace pennaroy {

void register_store_commands(CommandTable& table) { (void)table; }

}  // namespace pennaroy
