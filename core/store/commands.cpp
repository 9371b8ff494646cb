// The list commands: a session gate, the database lock, one loader. Nothing
// is written; the gate's sliding expiry is the only lasting effect.
#include <string>
#include <string_view>
#include <vector>

#include "access/sessions.h"
#include "shell/dispatch.h"
#include "store/loaders.h"

namespace pennaroy {
namespace {

using Gate = Result<LocalSession> (*)(std::string_view, AppSessions&);

// The gate runs first, so a refused call never takes AppDb; then AppDb is
// held for the whole load and the loader's answer is passed on unchanged.
template <class T>
Result<std::vector<T>> run_list_command(AppState& state, std::string_view token, Gate gate,
                                        Result<std::vector<T>> (*loader)(Db&)) {
  PR_TRY(gate(token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  return loader(*conn);
}

// Binding: reads the one key `sessionToken`; an argument error answers
// before the gate, so no session is looked up or extended.
template <class T>
void add_list_command(CommandTable& table, const char* name, Gate gate,
                      Result<std::vector<T>> (*loader)(Db&)) {
  table.add(name, [name, gate, loader](const nlohmann::json& args, CommandContext& ctx) {
    auto token = Args(args, name).text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(run_list_command(ctx.state, *token, gate, loader));
  });
}

}  // namespace

void register_store_commands(CommandTable& table) {
  add_list_command(table, "list_funds", session_from_token, load_funds_from_conn);
  add_list_command(table, "list_users", require_admin_session, load_users_from_conn);
  add_list_command(table, "list_donors", session_from_token, load_donors_from_conn);
  add_list_command(table, "list_accounts", session_from_token, load_accounts_from_conn);
  add_list_command(table, "list_expenses", session_from_token, load_expenses_from_conn);
  add_list_command(table, "list_donations", session_from_token, load_donations_from_conn);
  add_list_command(table, "list_weekly_batches", session_from_token, load_weekly_batches_from_conn);
  add_list_command(table, "list_internal_transfers", session_from_token,
                   load_internal_transfers_from_conn);
  add_list_command(table, "list_conference_remittances", session_from_token,
                   load_conference_remittances_from_conn);
  add_list_command(table, "list_conference_remittance_batches", session_from_token,
                   load_conference_remittance_batches_from_conn);
}

}  // namespace pennaroy
