/*
 * Registers the commands used before and at sign-in: accepting the legal terms, checking
 * configuration, initial setup, login and logout. Each is a lambda that binds its arguments and
 * passes the access functions only the parts of the shared state they need.
 */
#include "access/login.h"
#include "access/setup.h"
#include "shell/dispatch.h"

namespace pennaroy {

void register_access_commands(CommandTable& table) {
  table.add("accept_legal_terms", [](const nlohmann::json& json, CommandContext& ctx) {
    Args args(json, "accept_legal_terms");
    auto input = args.input<AcceptLegalTermsInput>();
    if (!input) return CommandAnswer::failure(input.error());
    return answer_bool(accept_legal_terms(*input, ctx.state.db));
  });
  // The JSON arguments are ignored, so any arguments are accepted.
  table.add("has_accepted_legal_terms", [](const nlohmann::json&, CommandContext& ctx) {
    return answer_bool(has_accepted_legal_terms(ctx.state.db));
  });
  table.add("is_configured", [](const nlohmann::json&, CommandContext& ctx) {
    return answer_bool(is_configured(ctx.state.db));
  });
  table.add("create_initial_setup", [](const nlohmann::json& json, CommandContext& ctx) {
    Args args(json, "create_initial_setup");
    auto input = args.input<InitialSetupInput>();
    if (!input) return CommandAnswer::failure(input.error());
    return answer_record(create_initial_setup(*input, ctx.state.db, ctx.state.sessions));
  });
  // Login alone among these also receives the attempt counters and the journal.
  table.add("login", [](const nlohmann::json& json, CommandContext& ctx) {
    Args args(json, "login");
    auto input = args.input<LoginInput>();
    if (!input) return CommandAnswer::failure(input.error());
    return answer_record(login(*input, ctx.state.db, ctx.state.sessions, ctx.state.auth_attempts,
                               ctx.state.journal));
  });
  // Logout answers JSON null on success.
  table.add("logout", [](const nlohmann::json& json, CommandContext& ctx) {
    Args args(json, "logout");
    auto token = args.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_null(logout(*token, ctx.state.sessions));
  });
}

}  // namespace pennaroy
