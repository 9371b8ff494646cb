/*
 * Uniqueness is a COUNT over the table, where a null ?2 counts every row and an id leaves that row
 * out. Each active lookup runs one exact-name query inside a lambda and turns any failure into a
 * fixed not-found text. The scope and type words fall back to a default rather than being refused.
 */
#include "funds/names.h"

#include <array>

#include "base/error_text.h"
#include "base/utf8.h"

namespace pennaroy {

namespace {

// The uniqueness count; `sql` is one of two fixed statements.
Status ensure_unique_name(Db& db, const char* sql, std::string_view name,
                          std::optional<std::int64_t> leave_out, const char* taken_text) {
  // The name is trimmed before binding, so ' Rent ' collides with a stored 'rent'.
  PR_ASSIGN(Stmt stmt, query_row(db, sql, trim(name), leave_out));
  PR_ASSIGN(std::int64_t count, stmt.col_i64(0));
  if (count != 0) return fail(taken_text);
  return {};
}

}  // namespace

std::string normalize_fund_scope(std::string_view scope) {
  std::string word = trim(scope);
  // Example: ' custom ' trims to 'custom' and is kept, while 'Custom' or empty text becomes
  // 'local'.
  if (word == kScopeConference || word == kScopeCustom) return word;
  return kScopeLocal;
}

std::string normalize_account_type(std::string_view type) {
  static constexpr std::array<std::string_view, 5> kTypes = {"Checking", "Savings", "Cash",
                                                             "External", "Other"};
  std::string word = trim(type);
  for (std::string_view known : kTypes) {
    if (word == known) return word;
  }
  // Unknown words, including 'checking' in lower case, fall back to the first entry, 'Checking'.
  return std::string(kTypes.front());
}

Status ensure_unique_fund_name(Db& db, std::string_view name,
                               std::optional<std::int64_t> leave_out) {
  return ensure_unique_name(
      db, "SELECT COUNT(*) FROM funds WHERE lower(name) = lower(?1) AND (?2 IS NULL OR id != ?2)",
      name, leave_out, kFundNameTakenText);
}

Status ensure_unique_account_name(Db& db, std::string_view name,
                                  std::optional<std::int64_t> leave_out) {
  return ensure_unique_name(
      db,
      "SELECT COUNT(*) FROM accounts WHERE lower(name) = lower(?1) AND (?2 IS NULL OR id != ?2)",
      name, leave_out, kAccountNameTakenText);
}

Result<LedgerFundRef> active_fund_ref_by_name(Db& db, std::string_view name) {
  // The lambda lets PR_ASSIGN return early at any failed step.
  auto lookup = [&]() -> Result<LedgerFundRef> {
    PR_ASSIGN(
        Stmt stmt,
        query_row(db, "SELECT id, name, fund_scope FROM funds WHERE name = ?1 AND is_active = 1",
                  trim(name)));
    LedgerFundRef fund;
    PR_ASSIGN(fund.id, stmt.col_i64(0));
    PR_ASSIGN(fund.name, stmt.col_text(1));
    PR_ASSIGN(fund.fund_scope, stmt.col_text(2));
    return fund;
  };
  auto fund = lookup();
  // Whichever step failed, the error text is replaced by kFundNotFoundOrInactiveText.
  if (!fund) return fail(kFundNotFoundOrInactiveText);
  return fund;
}

Result<LedgerAccountRef> active_account_ref_by_name(Db& db, std::string_view name) {
  auto lookup = [&]() -> Result<LedgerAccountRef> {
    PR_ASSIGN(Stmt stmt,
              query_row(db, "SELECT id, name FROM accounts WHERE name = ?1 AND is_active = 1",
                        trim(name)));
    LedgerAccountRef account;
    PR_ASSIGN(account.id, stmt.col_i64(0));
    PR_ASSIGN(account.name, stmt.col_text(1));
    return account;
  };
  auto account = lookup();
  if (!account) return fail(kAccountNotFoundOrInactiveText);
  return account;
}

Result<LedgerFundRef> active_conference_fund_ref_by_name(Db& db, std::string_view name) {
  PR_ASSIGN(LedgerFundRef fund, active_fund_ref_by_name(db, name));
  // This is checked after the active lookup, so an inactive conference fund answers the not-found
  // text rather than this one.
  if (fund.fund_scope != kScopeConference) return fail(kNotConferenceFundText);
  return fund;
}

}  // namespace pennaroy
