// Bindings of the audit trail's commands: the audit log and the journal check.
#include "access/command.h"
#include "access/registry.h"
#include "audit/audit_log.h"

namespace pennaroy {

// Both commands read sessionToken first and answer its error directly when it cannot be read.
// list_audit_logs wraps its rows with answer_list, while the integrity check wraps its single
// result with answer_record.
void register_audit(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  table.add("list_audit_logs", [](const Args& args, CommandContext& ctx) {
    auto token = args.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(list_audit_logs(*token, ctx.state.sessions, ctx.state.db));
  });
  table.add("verify_audit_journal_integrity", [](const Args& args, CommandContext& ctx) {
    auto token = args.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_record(verify_audit_journal_integrity(*token, ctx.state.sessions, ctx.state.db,
                                                        ctx.state.journal));
  });
}

}  // namespace pennaroy
