/*
 * Implements the account commands declared in account_commands.h. Each command first passes
 * require_money_session and trims and checks its text before it takes the database lock. It then
 * reads the stored row through read_stored_account, makes one audited write with
 * commit_audited_statement or commit_status_change, and answers load_accounts_from_conn on the
 * same locked connection. StoredAccount carries the stored values from that read into the before
 * and after images that account_image builds. When an archive or reactivate finds the status
 * already as asked, the list is answered with no write and no audit row.
 */
#include "funds/account_commands.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "base/utf8.h"
#include "funds/audited_write.h"
#include "funds/loaders.h"
#include "funds/names.h"

namespace pennaroy {

// Fields are read by position, 0 to 3, matching kFields = 4. The balance is read as cents. A
// failed read is answered in place of the input.
Result<NewAccountInput> NewAccountInput::read(const InputReader& r) {
  NewAccountInput in;
  PR_ASSIGN(in.name, r.text(0, "name"));
  PR_ASSIGN(in.account_type, r.text(1, "accountType"));
  PR_ASSIGN(in.opening_balance_cents, r.amount_cents(2, "openingBalanceCents"));
  PR_ASSIGN(in.description, r.text(3, "description"));
  return in;
}

// The edit has no opening balance field, so update_account has no value from which to change it.
Result<UpdateAccountInput> UpdateAccountInput::read(const InputReader& r) {
  UpdateAccountInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.name, r.text(1, "name"));
  PR_ASSIGN(in.account_type, r.text(2, "accountType"));
  PR_ASSIGN(in.description, r.text(3, "description"));
  return in;
}

// Archive and reactivate need only the id.
Result<AccountStatusInput> AccountStatusInput::read(const InputReader& r) {
  AccountStatusInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  return in;
}

namespace {

// The entity type written into every account audit row.
constexpr const char* kEntityAccount = "account";

// Holds only the columns a command's SELECT names. Archive and reactivate select name and
// is_active, so account_type, description and opening_balance_cents stay at their defaults there.
struct StoredAccount {
  std::string name;
  std::string account_type;
  std::int64_t opening_balance_cents = 0;
  std::string description;
  std::int64_t is_active = 0;
};

// Reads the stored account with one of the commands' own statements (?1
// the id); any failure, no row included, is "Account was not found.".
Result<StoredAccount> read_stored_account(Db& db, std::string_view sql, std::int64_t id) {
  return read_row_by_id<StoredAccount>(
      db, sql, id, kAccountNotFoundText, [](const Stmt& s) -> Result<StoredAccount> {
        StoredAccount a;
        // Any column outside these five fails the read, and read_row_by_id turns that failure into
        // kAccountNotFoundText.
        PR_TRY(read_named_columns<StoredAccount>(
            s,
            {{"name", &StoredAccount::name},
             {"account_type", &StoredAccount::account_type},
             {"description", &StoredAccount::description}},
            {{"opening_balance_cents", &StoredAccount::opening_balance_cents},
             {"is_active", &StoredAccount::is_active}},
            a));
        return a;
      });
}

// The audit image of an account's values; `status` is left out when empty
// (the image of a new account has none).
std::string account_image(const StoredAccount& account, const std::string& status) {
  nlohmann::json image = {{"accountType", account.account_type},
                          {"description", account.description},
                          {"name", account.name},
                          {"openingBalanceCents", account.opening_balance_cents}};
  // Update passes "Active" or "Inactive", so both of its images carry the same status word. Create
  // passes "", so its image has no status key.
  if (!status.empty()) image["status"] = status;
  return audit_image(image);
}

// With active_after set to false, commit_status_change records Active before and Inactive after.
constexpr StatusChange kArchiveAccount{
    "UPDATE accounts SET is_active = 0, updated_at = CURRENT_TIMESTAMP WHERE id = ?1", "archive",
    kEntityAccount, "Account archived: ", false};

// With active_after set to true, the images go from Inactive to Active.
constexpr StatusChange kReactivateAccount{
    "UPDATE accounts SET is_active = 1, updated_at = CURRENT_TIMESTAMP WHERE id = ?1", "reactivate",
    kEntityAccount, "Account reactivated: ", true};

}  // namespace

Result<std::vector<Account>> create_account(const NewAccountInput& input,
                                            std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  StoredAccount account;
  // The name is trimmed before the emptiness check. For example, "   " is refused with
  // kAccountNameRequiredText before the lock is taken.
  account.name = trim(input.name);
  if (account.name.empty()) return fail(kAccountNameRequiredText);
  account.description = trim(input.description);
  account.opening_balance_cents = input.opening_balance_cents;

  PR_ASSIGN(auto db, state.db.lock());
  // The type is normalized and the name's uniqueness checked under the lock, before the insert.
  // Passing std::nullopt gives no id here, whereas update passes its own id.
  account.account_type = normalize_account_type(input.account_type);
  PR_TRY(ensure_unique_account_name(*db, account.name, std::nullopt));
  // The callback builds the audit row once the new row id is known. nullptr sits where update
  // passes kAccountNotFoundText. The four trailing values bind ?1 to ?4 in order.
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "INSERT INTO accounts (name, account_type, opening_balance_cents, description) "
      "VALUES (?1, ?2, ?3, ?4)",
      [&](std::int64_t id) {
        return AuditRow{.action = "create",
                        .entity_type = kEntityAccount,
                        .entity_id = id,
                        .summary = "Account created: " + account.name,
                        .after_json = account_image(account, "")};
      },
      nullptr, account.name, account.account_type, account.opening_balance_cents,
      account.description));
  // The reply is read after the commit, on the same locked connection.
  return load_accounts_from_conn(*db);
}

Result<std::vector<Account>> update_account(const UpdateAccountInput& input,
                                            std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string name = trim(input.name);
  if (name.empty()) return fail(kAccountNameRequiredText);
  const std::string account_type = normalize_account_type(input.account_type);
  const std::string description = trim(input.description);

  PR_ASSIGN(auto db, state.db.lock());
  // The name rule before the row: an unknown id with a taken name answers
  // the name's text.
  PR_TRY(ensure_unique_account_name(*db, name, input.id));
  // All five columns are read, so the before image is complete and the copy below keeps the
  // balance and status.
  PR_ASSIGN(
      StoredAccount stored,
      read_stored_account(
          *db,
          "SELECT name, account_type, opening_balance_cents, description, is_active FROM accounts "
          "WHERE id = ?1",
          input.id));
  // The copy keeps opening_balance_cents and is_active. Only the three edited fields are replaced.
  StoredAccount updated = stored;
  updated.name = name;
  updated.account_type = account_type;
  updated.description = description;
  // Any stored value other than 1 counts as inactive. For example, 0 gives "Inactive" in both
  // images.
  const char* status = active_status_word(stored.is_active == 1);
  AuditRow row{.action = "update",
               .entity_type = kEntityAccount,
               .entity_id = input.id,
               .summary = "Account updated: " + name,
               .before_json = account_image(stored, status),
               .after_json = account_image(updated, status)};
  // Name, type, description and id bind ?1 to ?4. kAccountNotFoundText is handed to the write as
  // its not-found text.
  PR_TRY(commit_audited_statement(*db, state.journal,
                                  "UPDATE accounts SET name = ?1, account_type = ?2, "
                                  "description = ?3, updated_at = CURRENT_TIMESTAMP WHERE id = ?4",
                                  row, kAccountNotFoundText, name, account_type, description,
                                  input.id));
  return load_accounts_from_conn(*db);
}

Result<std::vector<Account>> archive_account(const AccountStatusInput& input,
                                             std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(
      StoredAccount stored,
      read_stored_account(*db, "SELECT name, is_active FROM accounts WHERE id = ?1", input.id));
  // An already archived account is answered with the list before the last-active rule runs, so
  // nothing is refused and nothing is written.
  if (stored.is_active == 0) return load_accounts_from_conn(*db);
  // For example, with two active accounts this counts 1 and the archive proceeds. With one active
  // account it counts 0 and the archive is refused.
  PR_ASSIGN(std::int64_t others, count_other_active(*db, "accounts", input.id));
  if (others == 0) return fail(kLastActiveAccountText);
  PR_TRY(commit_status_change(*db, state.journal, input.id, stored.name, kArchiveAccount));
  return load_accounts_from_conn(*db);
}

Result<std::vector<Account>> reactivate_account(const AccountStatusInput& input,
                                                std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(
      StoredAccount stored,
      read_stored_account(*db, "SELECT name, is_active FROM accounts WHERE id = ?1", input.id));
  // Also for an account that is already active: the name rule runs first.
  PR_TRY(ensure_unique_account_name(*db, stored.name, input.id));
  // An account that is already active is answered unchanged, but only after the name rule above
  // has passed.
  if (stored.is_active == 1) return load_accounts_from_conn(*db);
  PR_TRY(commit_status_change(*db, state.journal, input.id, stored.name, kReactivateAccount));
  return load_accounts_from_conn(*db);
}

}  // namespace pennaroy
