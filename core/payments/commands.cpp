// The payments subsystem's commands.
#include "access/command.h"
#include "access/sessions.h"
#include "payments/loaders.h"

namespace pennaroy {

void register_payments_commands(CommandTable& table) {
  add_list_command(table, "list_expenses", session_from_token, load_expenses_from_conn);
  add_list_command(table, "list_internal_transfers", session_from_token,
                   load_internal_transfers_from_conn);
  add_list_command(table, "list_conference_remittances", session_from_token,
                   load_conference_remittances_from_conn);
  add_list_command(table, "list_conference_remittance_batches", session_from_token,
                   load_conference_remittance_batches_from_conn);
}

}  // namespace pennaroy
