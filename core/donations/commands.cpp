// The donations subsystem's commands.
#include "access/command.h"
#include "access/sessions.h"
#include "donations/loaders.h"

namespace pennaroy {

void register_donations_commands(CommandTable& table) {
  add_list_command(table, "list_donors", session_from_token, load_donors_from_conn);
  add_list_command(table, "list_donations", session_from_token, load_donations_from_conn);
  add_list_command(table, "list_weekly_batches", session_from_token, load_weekly_batches_from_conn);
}

}  // namespace pennaroy
