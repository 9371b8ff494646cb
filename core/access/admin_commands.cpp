// Bindings of the password, recovery-key, church-profile, logo and user
// administration commands.
#include "access/password_change.h"
#include "access/password_reset.h"
#include "access/profile.h"
#include "access/users.h"
#include "shell/dispatch.h"

namespace pennaroy {

namespace {

// Binds `input` then `sessionToken`, in that order, and runs the command.
template <class Input, class Run>
CommandAnswer with_input_and_token(const nlohmann::json& args, std::string_view command,
                                   Run run) {
  // Arguments are read in a fixed order, and the first one that fails answers the call: when the
  // input record fails, the token is never read and run never runs.
  Args a(args, command);
  auto input = a.input<Input>();
  if (!input) return CommandAnswer::failure(input.error());
  auto token = a.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  return run(*input, *token);
}

// Binds no session token, so this command runs without a session; it gets the whole shared state.
CommandAnswer reset_password_with_recovery_binding(const nlohmann::json& args,
                                                   CommandContext& ctx) {
  Args a(args, "reset_password_with_recovery");
  auto input = a.input<ResetPasswordWithRecoveryInput>();
  if (!input) return CommandAnswer::failure(input.error());
  return answer_record(reset_password_with_recovery(*input, ctx.state));
}

// Takes only the session token and answers the rotated result as a record.
CommandAnswer rotate_password_recovery_key_binding(const nlohmann::json& args,
                                                   CommandContext& ctx) {
  Args a(args, "rotate_password_recovery_key");
  auto token = a.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  return answer_record(rotate_password_recovery_key(*token, ctx.state));
}

// Answers the command's text as a JSON string, not as a record.
CommandAnswer change_password_binding(const nlohmann::json& args, CommandContext& ctx) {
  return with_input_and_token<ChangePasswordInput>(
      args, "change_password", [&](const ChangePasswordInput& in, const std::string& token) {
        return answer_text(change_password(in, token, ctx.state));
      });
}

// Answers the updated profile as a record, written through to_json_text.
CommandAnswer update_church_profile_binding(const nlohmann::json& args, CommandContext& ctx) {
  return with_input_and_token<UpdateChurchProfileInput>(
      args, "update_church_profile",
      [&](const UpdateChurchProfileInput& in, const std::string& token) {
        return answer_record(update_church_profile(in, token, ctx.state));
      });
}

CommandAnswer save_church_logo_binding(const nlohmann::json& args, CommandContext& ctx) {
  Args a(args, "save_church_logo");
  auto source = a.text("sourcePath");
  if (!source) return CommandAnswer::failure(source.error());
  auto token = a.text("sessionToken");
  if (!token) return CommandAnswer::failure(token.error());
  return answer_text(save_church_logo(*source, *token, ctx.app, ctx.state));
}

// The four user commands answer a list, so on success the client receives a JSON array built by
// list_json_text.
CommandAnswer create_user_binding(const nlohmann::json& args, CommandContext& ctx) {
  return with_input_and_token<NewUserInput>(
      args, "create_user", [&](const NewUserInput& in, const std::string& token) {
        return answer_list(create_user(in, token, ctx.state));
      });
}

CommandAnswer update_user_binding(const nlohmann::json& args, CommandContext& ctx) {
  return with_input_and_token<UpdateUserInput>(
      args, "update_user", [&](const UpdateUserInput& in, const std::string& token) {
        return answer_list(update_user(in, token, ctx.state));
      });
}

CommandAnswer deactivate_user_binding(const nlohmann::json& args, CommandContext& ctx) {
  return with_input_and_token<DeactivateUserInput>(
      args, "deactivate_user", [&](const DeactivateUserInput& in, const std::string& token) {
        return answer_list(deactivate_user(in, token, ctx.state));
      });
}

CommandAnswer reactivate_user_binding(const nlohmann::json& args, CommandContext& ctx) {
  return with_input_and_token<ReactivateUserInput>(
      args, "reactivate_user", [&](const ReactivateUserInput& in, const std::string& token) {
        return answer_list(reactivate_user(in, token, ctx.state));
      });
}

}  // namespace

// add throws on a name already in the table, so calling this twice on one table, or letting
// another subsystem register one of these names, fails on the first repeated name.
void register_access_admin_commands(CommandTable& table) {
  table.add("reset_password_with_recovery", reset_password_with_recovery_binding);
  table.add("rotate_password_recovery_key", rotate_password_recovery_key_binding);
  table.add("change_password", change_password_binding);
  table.add("update_church_profile", update_church_profile_binding);
  table.add("save_church_logo", save_church_logo_binding);
  table.add("create_user", create_user_binding);
  table.add("update_user", update_user_binding);
  table.add("deactivate_user", deactivate_user_binding);
  table.add("reactivate_user", reactivate_user_binding);
}

}  // namespace pennaroy
