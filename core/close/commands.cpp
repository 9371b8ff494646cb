// Bindings of the period close, summary and statement commands: `input`
// (where the command takes one) and then `sessionToken`.
#include "access/command.h"
#include "access/registry.h"
#include "close/closes.h"
#include "close/statements.h"
#include "close/statuses.h"
#include "close/summaries.h"

namespace pennaroy {

void register_close(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  add_token_command(table, "list_monthly_close_statuses", list_monthly_close_statuses);
  add_input_command(table, "close_month", close_month);
  add_input_command(table, "reopen_month", reopen_month);
  add_input_command(table, "close_year", close_year);
  add_input_command(table, "reopen_year", reopen_year);
  add_input_command(table, "get_monthly_summary", get_monthly_summary);
  add_input_command(table, "get_annual_summary", get_annual_summary);
  add_input_command(table, "get_annual_donor_statements", get_annual_donor_statements);
}

}  // namespace pennaroy
