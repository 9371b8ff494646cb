// The payments subsystem's commands: the four lists, and the expense,
// internal transfer, conference remittance and conference report commands,
// each of which reads `input`, then `sessionToken`.
#include "access/command.h"
#include "access/registry.h"
#include "access/sessions.h"
#include "payments/conference_report.h"
#include "payments/expenses.h"
#include "payments/loaders.h"
#include "payments/remittances.h"
#include "payments/transfers.h"

namespace pennaroy {

// The four list commands are paired with session_from_token, so any signed-in role may read them.
// Each loader reads the whole posted table on the connection.
void register_payments(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  add_list_command(table, "list_expenses", session_from_token, load_expenses_from_conn);
  add_list_command(table, "list_internal_transfers", session_from_token,
                   load_internal_transfers_from_conn);
  add_list_command(table, "list_conference_remittances", session_from_token,
                   load_conference_remittances_from_conn);
  add_list_command(table, "list_conference_remittance_batches", session_from_token,
                   load_conference_remittance_batches_from_conn);
  // No session function is passed for the input commands. Each one checks its own session; the
  // expense commands, for example, call require_money_session themselves.
  add_input_command(table, "create_expense", create_expense);
  add_input_command(table, "update_expense", update_expense);
  add_input_command(table, "void_expense", void_expense);
  add_input_command(table, "create_internal_transfer", create_internal_transfer);
  add_input_command(table, "update_internal_transfer", update_internal_transfer);
  add_input_command(table, "create_conference_remittance", create_conference_remittance);
  add_input_command(table, "create_conference_remittance_batch",
                    create_conference_remittance_batch);
  add_input_command(table, "void_conference_remittance_batch", void_conference_remittance_batch);
  // get_conference_report only reads, but it is registered as an input command because it takes a
  // MonthlySummaryInput. It checks the session itself with session_from_token.
  add_input_command(table, "get_conference_report", get_conference_report);
  // The snapshot lists are keyed by their JSON names and use the write_*_json variants. Those
  // stream rows straight into the writer instead of building the record lists that the list
  // commands answer.
  registry.add_snapshot_list("expenses", write_expenses_json);
  registry.add_snapshot_list("internalTransfers", write_internal_transfers_json);
  registry.add_snapshot_list("conferenceRemittances", write_conference_remittances_json);
  registry.add_snapshot_list("conferenceRemittanceBatches",
                             write_conference_remittance_batches_json);
}

}  // namespace pennaroy
