// Bindings of the period close, summary and statement commands: `input`
// (where the command takes one) and then `sessionToken`.
#include "close/closes.h"
#include "close/statements.h"
#include "close/statuses.h"
#include "close/summaries.h"
#include "shell/dispatch.h"

namespace pennaroy {

namespace {

// Binds `input` then `sessionToken` and answers the command's record or list.
template <class Input, class Answer>
void add_input_command(CommandTable& table, const char* name,
                       Result<Answer> (*run)(const Input&, std::string_view, AppState&)) {
  table.add(name, [name, run](const nlohmann::json& args, CommandContext& ctx) {
    Args a(args, name);
    auto input = a.input<Input>();
    if (!input) return CommandAnswer::failure(input.error());
    auto token = a.text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    auto answer = run(*input, *token, ctx.state);
    if constexpr (requires { answer->size(); }) {
      return answer_list(answer);
    } else {
      return answer_record(answer);
    }
  });
}

}  // namespace

void register_close_commands(CommandTable& table) {
  table.add("list_monthly_close_statuses", [](const nlohmann::json& args, CommandContext& ctx) {
    auto token = Args(args, "list_monthly_close_statuses").text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(list_monthly_close_statuses(*token, ctx.state));
  });
  add_input_command(table, "close_month", close_month);
  add_input_command(table, "reopen_month", reopen_month);
  add_input_command(table, "close_year", close_year);
  add_input_command(table, "reopen_year", reopen_year);
  add_input_command(table, "get_monthly_summary", get_monthly_summary);
  add_input_command(table, "get_annual_summary", get_annual_summary);
  add_input_command(table, "get_annual_donor_statements", get_annual_donor_statements);
}

}  // namespace pennaroy
