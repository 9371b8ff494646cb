/*
 * Each table has one fixed SELECT and one row reader, and both are passed to load_list and to
 * write_list. The typed loaders and the JSON writers therefore read the same rows in the same
 * order.
 */
#include "funds/loaders.h"

#include <string_view>

#include "store/rows.h"

namespace pennaroy {
namespace {

// Status is built here from is_active: 1 reads 'Active' and any other value reads 'Inactive'.
// NOCASE sorts names without regard to ASCII letter case.
constexpr std::string_view kFundsSql =
    "SELECT id, name, description, is_default, fund_scope, CASE WHEN is_active = 1 THEN "
    "'Active' ELSE 'Inactive' END FROM funds ORDER BY name COLLATE NOCASE";

constexpr std::string_view kAccountsSql =
    "SELECT id, name, account_type, opening_balance_cents, CASE WHEN is_active = 1 THEN "
    "'Active' ELSE 'Inactive' END, description FROM accounts ORDER BY name COLLATE NOCASE";

// The column indexes follow kFundsSql's select list, so a column added to one must be added to the
// other.
Fund read_fund(RowReader& r) {
  Fund f;
  f.id = r.i64(0);
  f.name = r.text(1);
  f.description = r.text(2);
  f.is_default = r.flag(3);
  f.fund_scope = r.text(4);
  f.status = r.text(5);
  return f;
}

Account read_account(RowReader& r) {
  Account a;
  a.id = r.i64(0);
  a.name = r.text(1);
  a.account_type = r.text(2);
  a.opening_balance_cents = r.i64(3);
  a.status = r.text(4);
  a.description = r.text(5);
  return a;
}

}  // namespace

Result<std::vector<Fund>> load_funds_from_conn(Db& db) {
  return load_list<Fund>(db, kFundsSql, read_fund);
}

Result<std::vector<Account>> load_accounts_from_conn(Db& db) {
  return load_list<Account>(db, kAccountsSql, read_account);
}

Status write_funds_json(Db& db, JsonWriter& w) { return write_list(db, kFundsSql, read_fund, w); }

Status write_accounts_json(Db& db, JsonWriter& w) {
  return write_list(db, kAccountsSql, read_account, w);
}

}  // namespace pennaroy
