#include "shell/dispatch.h"

namespace pennaroy {

void register_audit_commands(CommandTable& table) { (void)table; }

}  // namespace pennaroy
