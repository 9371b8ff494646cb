// Bindings of the church's entry and administration commands: legal terms,
// first-run setup, sign-in, passwords and the recovery key, the church
// profile and logo, and user administration.
#include "access/command.h"
#include "access/registry.h"
#include "access/sessions.h"
#include "admin/loaders.h"
#include "admin/login.h"
#include "admin/password_change.h"
#include "admin/password_reset.h"
#include "admin/profile.h"
#include "admin/setup.h"
#include "admin/users.h"

namespace pennaroy {

namespace {

// Binds `input` only.
template <class Input, class Run>
CommandAnswer with_input(const Args& args, Run run) {
  // A parse or field error from args.input becomes the command's failure text, and run is never
  // called.
  auto input = args.input<Input>();
  if (!input) return CommandAnswer::failure(input.error());
  return run(*input);
}

// Binds `sessionToken` only.
template <class Run>
CommandAnswer with_token(const Args& args, Run run) {
  // A blank token still reaches run, where session_from_token refuses it or logout ignores it.
  auto token = args.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  return run(*token);
}

// The snapshot of sign-in and setup comes as JSON text, tens of megabytes for
// a large church: it is the answer as it stands, moved, never copied.
CommandAnswer answer_json_text(Result<std::string>&& r) {
  // An error text passes through as the failure; on success the string is moved into the answer.
  if (!r) return CommandAnswer::failure(std::move(r).error());
  return CommandAnswer::value(std::move(*r));
}

CommandAnswer accept_legal_terms_binding(const Args& args, CommandContext& ctx) {
  return with_input<AcceptLegalTermsInput>(args, [&](const AcceptLegalTermsInput& in) {
    // The answer is a bool, or the error text of the call.
    return answer_bool(accept_legal_terms(in, ctx.state.db));
  });
}

CommandAnswer create_initial_setup_binding(const Args& args, CommandContext& ctx) {
  return with_input<InitialSetupInput>(args, [&](const InitialSetupInput& in) {
    // The setup call takes the database, sessions and journal; its snapshot text is moved into the
    // answer.
    return answer_json_text(
        create_initial_setup(in, ctx.state.db, ctx.state.sessions, ctx.state.journal));
  });
}

CommandAnswer login_binding(const Args& args, CommandContext& ctx) {
  return with_input<LoginInput>(args, [&](const LoginInput& in) {
    return answer_json_text(
        login(in, ctx.state.db, ctx.state.sessions, ctx.state.auth_attempts, ctx.state.journal));
  });
}

CommandAnswer logout_binding(const Args& args, CommandContext& ctx) {
  return with_token(args, [&](const std::string& token) {
    // Logout answers null, and a blank or unknown token is not an error.
    return answer_null(logout(token, ctx.state.sessions));
  });
}

CommandAnswer reset_password_with_recovery_binding(const Args& args, CommandContext& ctx) {
  return with_input<ResetPasswordWithRecoveryInput>(
      args, [&](const ResetPasswordWithRecoveryInput& in) {
        // The result carries the message and the new recovery key together.
        return answer_record(reset_password_with_recovery(in, ctx.state));
      });
}

CommandAnswer save_church_logo_binding(const Args& args, CommandContext& ctx) {
  // sourcePath is read before the token, so a missing path is reported ahead of a missing token.
  auto source = args.text("sourcePath");
  if (!source) return CommandAnswer::failure(source.error());
  return with_token(args, [&](const std::string& token) {
    return answer_text(save_church_logo(*source, token, ctx.app, ctx.state));
  });
}

}  // namespace

// Each command is added under the string name the page calls it by. The admin subsystem also
// contributes one list to the sign-in answer.
void register_admin(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  table.add("accept_legal_terms", accept_legal_terms_binding);
  // These two queries take no arguments and check no session, so they can answer before anyone has
  // signed in.
  table.add("has_accepted_legal_terms", [](const Args&, CommandContext& ctx) {
    return answer_bool(has_accepted_legal_terms(ctx.state.db));
  });
  table.add("is_configured", [](const Args&, CommandContext& ctx) {
    return answer_bool(is_configured(ctx.state.db));
  });
  table.add("create_initial_setup", create_initial_setup_binding);
  // Sign-in needs the attempt limiter as well as the database, sessions and journal, so it has its
  // own binding.
  table.add("login", login_binding);
  table.add("logout", logout_binding);
  table.add("reset_password_with_recovery", reset_password_with_recovery_binding);
  add_token_command(table, "rotate_password_recovery_key", rotate_password_recovery_key);
  add_input_command(table, "change_password", change_password);
  add_input_command(table, "update_church_profile", update_church_profile);
  table.add("save_church_logo", save_church_logo_binding);
  // Names require_admin_session as the gate and load_users_from_conn as the loader for this
  // listing.
  add_list_command(table, "list_users", require_admin_session, load_users_from_conn);
  add_input_command(table, "create_user", create_user);
  add_input_command(table, "update_user", update_user);
  add_input_command(table, "deactivate_user", deactivate_user);
  add_input_command(table, "reactivate_user", reactivate_user);
  // The departments list is written row by row from the database under the key "departments".
  registry.add_snapshot_list("departments", write_departments_json);
}

}  // namespace pennaroy
