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
Result<std::vector<T>> run_list_command(AppDb& db, AppSessions& sessions, std::string_view token,
                                        Gate gate, Result<std::vector<T>> (*loader)(Db&)) {
  PR_TRY(gate(token, sessions));
  PR_ASSIGN(auto conn, db.lock());
  return loader(*conn);
}

Result<std::vector<Fund>> list_funds(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_funds_from_conn);
}

Result<std::vector<UserAccount>> list_users(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, require_admin_session, load_users_from_conn);
}

Result<std::vector<Donor>> list_donors(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_donors_from_conn);
}

Result<std::vector<Account>> list_accounts(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_accounts_from_conn);
}

Result<std::vector<Expense>> list_expenses(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_expenses_from_conn);
}

Result<std::vector<Donation>> list_donations(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_donations_from_conn);
}

Result<std::vector<WeeklyBatch>> list_weekly_batches(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_weekly_batches_from_conn);
}

Result<std::vector<InternalTransfer>> list_internal_transfers(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_internal_transfers_from_conn);
}

Result<std::vector<ConferenceRemittance>> list_conference_remittances(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_conference_remittances_from_conn);
}

Result<std::vector<ConferenceRemittanceBatch>> list_conference_remittance_batches(AppDb& db, AppSessions& sessions, std::string_view token) {
  return run_list_command(db, sessions, token, session_from_token, load_conference_remittance_batches_from_conn);
}

// Binding: reads the one key `sessionToken`; an argument error answers
// before the gate, so no session is looked up or extended.
template <class T>
void add_list_command(CommandTable& table, const char* name,
                      Result<std::vector<T>> (*command)(AppDb&, AppSessions&, std::string_view)) {
  table.add(name, [name, command](const nlohmann::json& args, CommandContext& ctx) {
    auto token = Args(args, name).text("sessionToken");
    if (!token) return CommandAnswer::failure(token.error());
    return answer_list(command(ctx.state.db, ctx.state.sessions, *token));
  });
}

}  // namespace

void register_store_commands(CommandTable& table) {
  add_list_command(table, "list_funds", list_funds);
  add_list_command(table, "list_users", list_users);
  add_list_command(table, "list_donors", list_donors);
  add_list_command(table, "list_accounts", list_accounts);
  add_list_command(table, "list_expenses", list_expenses);
  add_list_command(table, "list_donations", list_donations);
  add_list_command(table, "list_weekly_batches", list_weekly_batches);
  add_list_command(table, "list_internal_transfers", list_internal_transfers);
  add_list_command(table, "list_conference_remittances", list_conference_remittances);
  add_list_command(table, "list_conference_remittance_batches", list_conference_remittance_batches);
}

}  // namespace pennaroy
