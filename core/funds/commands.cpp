// Bindings of the fund and account commands: each reads `input`, then
// `sessionToken`, and answers the list the command returns.
#include "funds/account_commands.h"
#include "funds/fund_commands.h"
#include "shell/dispatch.h"

namespace pennaroy {

namespace {

template <class Input, class T>
using ListCommand = Result<std::vector<T>> (*)(const Input&, std::string_view, AppState&);

// An argument error answers before the command runs, so before the gate.
template <class Input, class T>
void add_input_command(CommandTable& table, const char* name, ListCommand<Input, T> command) {
  table.add(name, [name, command](const nlohmann::json& args, CommandContext& ctx) {
    Args a(args, name);
    auto input = a.input<Input>();
    if (!input) return CommandAnswer::failure(input.error());
    auto token = a.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(command(*input, *token, ctx.state));
  });
}

}  // namespace

void register_funds_commands(CommandTable& table) {
  add_input_command(table, "create_fund", create_fund);
  add_input_command(table, "update_fund", update_fund);
  add_input_command(table, "update_fund_scope", update_fund_scope);
  add_input_command(table, "archive_fund", archive_fund);
  add_input_command(table, "reactivate_fund", reactivate_fund);
  add_input_command(table, "create_account", create_account);
  add_input_command(table, "update_account", update_account);
  add_input_command(table, "archive_account", archive_account);
  add_input_command(table, "reactivate_account", reactivate_account);
}

}  // namespace pennaroy
