// The donations subsystem's commands: the three lists, and the donor,
// donation and weekly-batch changes, each binding `input` then
// `sessionToken`.
#include "access/command.h"
#include "access/registry.h"
#include "access/sessions.h"
#include "donations/donations.h"
#include "donations/donors.h"
#include "donations/loaders.h"
#include "donations/weekly_batches.h"

namespace pennaroy {

// Fills the registry in three groups: list commands that pair session_from_token with a loader,
// change commands that take a parsed input struct and a session token, and snapshot lists written
// by the streaming JSON writers.
void register_donations(SubsystemRegistry& registry) {
  CommandTable& table = registry.commands;
  add_list_command(table, "list_donors", session_from_token, load_donors_from_conn);
  add_list_command(table, "list_donations", session_from_token, load_donations_from_conn);
  add_list_command(table, "list_weekly_batches", session_from_token, load_weekly_batches_from_conn);
  // create_donor answers the donor list alone, the batch commands answer the batch list alone, and
  // the donation commands answer all three lists.
  add_input_command(table, "create_donor", create_donor);
  add_input_command(table, "create_donation", create_donation);
  add_input_command(table, "update_donation", update_donation);
  add_input_command(table, "void_donation", void_donation);
  add_input_command(table, "create_weekly_batch", create_weekly_batch);
  add_input_command(table, "close_weekly_batch", close_weekly_batch);
  add_input_command(table, "reopen_weekly_batch", reopen_weekly_batch);
  // Snapshot keys are camelCase names of their own, separate from the command names registered
  // above.
  registry.add_snapshot_list("donors", write_donors_json);
  registry.add_snapshot_list("donations", write_donations_json);
  registry.add_snapshot_list("weeklyBatches", write_weekly_batches_json);
}

}  // namespace pennaroy
