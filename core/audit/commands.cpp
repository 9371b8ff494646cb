#include "audit/audit_log.h"
#include "shell/dispatch.h"

namespace pennaroy {

void register_audit_commands(CommandTable& table) {
  table.add("list_audit_logs", [](const nlohmann::json& args, CommandContext& ctx) {
    Args a(args, "list_audit_logs");
    auto token = a.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(list_audit_logs(*token, ctx.state.sessions, ctx.state.db));
  });
  table.add("verify_audit_journal_integrity", [](const nlohmann::json& args, CommandContext& ctx) {
    Args a(args, "verify_audit_journal_integrity");
    auto token = a.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_record(verify_audit_journal_integrity(*token, ctx.state.sessions, ctx.state.db,
                                                        ctx.state.journal));
  });
}

}  // namespace pennaroy
