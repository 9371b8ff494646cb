// The funds subsystem's commands: the fund and account lists and changes.
#include "access/command.h"
#include "access/registry.h"
#include "access/sessions.h"
#include "funds/account_commands.h"
#include "funds/fund_commands.h"
#include "funds/loaders.h"

namespace pennaroy {

// Adds every fund and account command to the registry's table under its command name.
void register_funds(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  // The list commands pair session_from_token with the same loaders that each change command
  // answers with, so a list and a change's reply come from one reader.
  add_list_command(table, "list_funds", session_from_token, load_funds_from_conn);
  add_list_command(table, "list_accounts", session_from_token, load_accounts_from_conn);
  add_input_command(table, "create_fund", create_fund);
  add_input_command(table, "update_fund", update_fund);
  add_input_command(table, "update_fund_scope", update_fund_scope);
  add_input_command(table, "archive_fund", archive_fund);
  add_input_command(table, "reactivate_fund", reactivate_fund);
  add_input_command(table, "create_account", create_account);
  add_input_command(table, "update_account", update_account);
  add_input_command(table, "archive_account", archive_account);
  add_input_command(table, "reactivate_account", reactivate_account);
  // The snapshot lists register their JSON writers under "funds" and "accounts".
  registry.add_snapshot_list("funds", write_funds_json);
  registry.add_snapshot_list("accounts", write_accounts_json);
}

}  // namespace pennaroy
