#include "shell/dispatch.h"

namespace pennaroy {

void register_access_admin_commands(CommandTable& table) { (void)table; }

}  // namespace pennaroy
