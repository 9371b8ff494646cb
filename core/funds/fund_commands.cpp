/*
 * Implements the fund commands: create, edit, scope change, archive and reactivate. Each one
 * passes require_money_session, then trims and normalizes its input. It then locks the database
 * and, except create, reads the stored fund through read_stored_fund. Each makes at most one
 * audited write and answers load_funds_from_conn on the same connection. StoredFund carries the
 * stored values into the before images, which fund_image and a scope-only lambda turn into JSON.
 * Archive also refuses the default fund and the last active fund.
 */
#include "funds/fund_commands.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "base/utf8.h"
#include "funds/audited_write.h"
#include "funds/loaders.h"
#include "funds/names.h"

namespace pennaroy {

// fundScope is optional here, read with opt_text. When it is absent, create_fund falls back to
// kScopeLocal.
Result<NewFundInput> NewFundInput::read(const InputReader& r) {
  NewFundInput in;
  PR_ASSIGN(in.name, r.text(0, "name"));
  PR_ASSIGN(in.description, r.text(1, "description"));
  PR_ASSIGN(in.fund_scope, r.opt_text(2, "fundScope"));
  return in;
}

// Unlike create, the edit requires fundScope.
Result<UpdateFundInput> UpdateFundInput::read(const InputReader& r) {
  UpdateFundInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.name, r.text(1, "name"));
  PR_ASSIGN(in.description, r.text(2, "description"));
  PR_ASSIGN(in.fund_scope, r.text(3, "fundScope"));
  return in;
}

// The scope-only change reads just id and fundScope.
Result<UpdateFundScopeInput> UpdateFundScopeInput::read(const InputReader& r) {
  UpdateFundScopeInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.fund_scope, r.text(1, "fundScope"));
  return in;
}

Result<FundStatusInput> FundStatusInput::read(const InputReader& r) {
  FundStatusInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  return in;
}

namespace {

// The entity type written into every fund audit row.
constexpr const char* kEntityFund = "fund";

// The stored columns that the edit and status commands read; each command
// reads only the ones its own statement names.
struct StoredFund {
  std::string name;
  std::string description;
  std::string fund_scope;
  // Only archive_fund selects is_default. A value of 1 refuses the archive.
  std::int64_t is_default = 0;
  std::int64_t is_active = 0;
};

// Reads the stored fund with one of the commands' own statements (?1 the
// id); any failure, no row included, is "Fund was not found.".
Result<StoredFund> read_stored_fund(Db& db, std::string_view sql, std::int64_t id) {
  return read_row_by_id<StoredFund>(
      db, sql, id, kFundNotFoundText, [](const Stmt& s) -> Result<StoredFund> {
        StoredFund f;
        // A column outside these five fails the read. For example, selecting updated_at would
        // answer kFundNotFoundText.
        PR_TRY(read_named_columns<StoredFund>(
            s,
            {{"name", &StoredFund::name},
             {"description", &StoredFund::description},
             {"fund_scope", &StoredFund::fund_scope}},
            {{"is_default", &StoredFund::is_default}, {"is_active", &StoredFund::is_active}}, f));
        return f;
      });
}

// The audit image of a fund's editable values; `status` is left out when
// empty (the image of a new fund has none).
std::string fund_image(const std::string& description, const std::string& scope,
                       const std::string& name, const std::string& status) {
  nlohmann::json image = {{"description", description}, {"fundScope", scope}, {"name", name}};
  if (!status.empty()) image["status"] = status;
  return audit_image(image);
}

// Archive writes is_active = 0 and records Active, then Inactive.
constexpr StatusChange kArchiveFund{
    "UPDATE funds SET is_active = 0, updated_at = CURRENT_TIMESTAMP WHERE id = ?1", "archive",
    kEntityFund, "Fund archived: ", false};

// Reactivate writes is_active = 1 and records Inactive, then Active.
constexpr StatusChange kReactivateFund{
    "UPDATE funds SET is_active = 1, updated_at = CURRENT_TIMESTAMP WHERE id = ?1", "reactivate",
    kEntityFund, "Fund reactivated: ", true};

}  // namespace

Result<std::vector<Fund>> create_fund(const NewFundInput& input, std::string_view session_token,
                                      AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string name = trim(input.name);
  // A name that is empty after trimming is refused before the lock is taken.
  if (name.empty()) return fail(kFundNameRequiredText);
  const std::string description = trim(input.description);

  PR_ASSIGN(auto db, state.db.lock());
  // An absent scope becomes kScopeLocal before normalization. The normalized value is both stored
  // and written into the image.
  const std::string scope = normalize_fund_scope(input.fund_scope.value_or(kScopeLocal));
  PR_TRY(ensure_unique_fund_name(*db, name, std::nullopt));
  // New funds are always inserted with is_default 0. Name, description and scope bind ?1 to ?3.
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "INSERT INTO funds (name, description, is_default, fund_scope) VALUES (?1, ?2, 0, ?3)",
      [&](std::int64_t id) {
        // The audit row is built once the new id is known. Its after image carries no status.
        return AuditRow{.action = "create",
                        .entity_type = kEntityFund,
                        .entity_id = id,
                        .summary = "Fund created: " + name,
                        .after_json = fund_image(description, scope, name, "")};
      },
      nullptr, name, description, scope));
  return load_funds_from_conn(*db);
}

Result<std::vector<Fund>> update_fund(const UpdateFundInput& input, std::string_view session_token,
                                      AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string name = trim(input.name);
  if (name.empty()) return fail(kFundNameRequiredText);
  const std::string description = trim(input.description);
  // The scope is normalized before the lock, like the other edited fields.
  const std::string scope = normalize_fund_scope(input.fund_scope);

  PR_ASSIGN(auto db, state.db.lock());
  // The name rule before the row: an unknown id with a taken name answers
  // the name's text.
  PR_TRY(ensure_unique_fund_name(*db, name, input.id));
  // is_default is not selected here, so it stays 0 in stored and is not used.
  PR_ASSIGN(StoredFund stored,
            read_stored_fund(
                *db, "SELECT name, description, fund_scope, is_active FROM funds WHERE id = ?1",
                input.id));
  // The status is not changed here: both images carry the stored one.
  const char* status = active_status_word(stored.is_active == 1);
  AuditRow row{
      .action = "update",
      .entity_type = kEntityFund,
      .entity_id = input.id,
      .summary = "Fund updated: " + name,
      .before_json = fund_image(stored.description, stored.fund_scope, stored.name, status),
      .after_json = fund_image(description, scope, name, status)};
  // Name, description, scope and id bind ?1 to ?4, with kFundNotFoundText as the write's not-found
  // text.
  PR_TRY(commit_audited_statement(*db, state.journal,
                                  "UPDATE funds SET name = ?1, description = ?2, fund_scope = ?3, "
                                  "updated_at = CURRENT_TIMESTAMP WHERE id = ?4",
                                  row, kFundNotFoundText, name, description, scope, input.id));
  return load_funds_from_conn(*db);
}

Result<std::vector<Fund>> update_fund_scope(const UpdateFundScopeInput& input,
                                            std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  // The row is read first, so an unknown id answers kFundNotFoundText before any write.
  PR_ASSIGN(StoredFund stored,
            read_stored_fund(*db, "SELECT name, fund_scope FROM funds WHERE id = ?1", input.id));
  const std::string scope = normalize_fund_scope(input.fund_scope);
  // The images carry only fundScope and the stored name. The name is never changed by this
  // command.
  auto image = [&](const std::string& fund_scope) {
    return audit_image(nlohmann::json{{"fundScope", fund_scope}, {"name", stored.name}});
  };
  // There is no comparison with the stored scope, so setting the same scope still writes a row and
  // an audit entry.
  AuditRow row{.action = "update",
               .entity_type = kEntityFund,
               .entity_id = input.id,
               .summary = "Fund destination updated: " + stored.name,
               .before_json = image(stored.fund_scope),
               .after_json = image(scope)};
  // nullptr sits where update_fund passes kFundNotFoundText. The existence check is the read
  // above.
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "UPDATE funds SET fund_scope = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", row,
      nullptr, scope, input.id));
  return load_funds_from_conn(*db);
}

Result<std::vector<Fund>> archive_fund(const FundStatusInput& input, std::string_view session_token,
                                       AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredFund stored,
            read_stored_fund(*db, "SELECT name, is_default, is_active FROM funds WHERE id = ?1",
                             input.id));
  // The default check runs before the status check, so even an already archived default fund is
  // refused.
  if (stored.is_default == 1) return fail(kDefaultFundArchiveText);
  // A fund that is already archived is answered unchanged, with no write.
  if (stored.is_active == 0) return load_funds_from_conn(*db);
  // For example, with two active funds this counts 1 and the archive proceeds. With one active
  // fund it counts 0 and the archive is refused.
  PR_ASSIGN(std::int64_t others, count_other_active(*db, "funds", input.id));
  if (others == 0) return fail(kLastActiveFundText);
  PR_TRY(commit_status_change(*db, state.journal, input.id, stored.name, kArchiveFund));
  return load_funds_from_conn(*db);
}

Result<std::vector<Fund>> reactivate_fund(const FundStatusInput& input,
                                          std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredFund stored,
            read_stored_fund(*db, "SELECT name, is_active FROM funds WHERE id = ?1", input.id));
  // Also for a fund that is already active: the name rule runs first.
  PR_TRY(ensure_unique_fund_name(*db, stored.name, input.id));
  // A fund that is already active is answered unchanged, after the name rule has passed.
  if (stored.is_active == 1) return load_funds_from_conn(*db);
  PR_TRY(commit_status_change(*db, state.journal, input.id, stored.name, kReactivateFund));
  return load_funds_from_conn(*db);
}

}  // namespace pennaroy
