/*
 * Implements the close gates: a guard on the stored annual status, helpers that derive a period's
 * last day, and one template that lists active funds or accounts and keeps those below zero.
 * Formatters turn those results into refusal text. Each list is read whole, and then one balance
 * query runs per fund or account.
 */
#include "close/gates.h"
#include "ledger/balances.h"
#include "period/period_lock.h"

namespace pennaroy {

Status ensure_year_open_for_month_close_change(Db& db, std::int64_t year) {
  PR_ASSIGN(std::optional<std::string> status, stored_annual_close_status(db, year));
  // No row (nullopt) and "reopened" both let month changes through.
  if (status == kClosedStatus) return fail(kYearClosedForMonthChangeText);
  return {};
}

Result<std::string> monthly_close_inclusive_end_date(Db& db, std::string_view month_end) {
  // The database does the date arithmetic, so month lengths and year ends come out right;
  // "2025-01-01" gives "2024-12-31".
  PR_ASSIGN(Stmt stmt, query_row(db, "SELECT date(?1, '-1 day')", month_end));
  // date() answers NULL for a text it cannot read; the strict reader
  // refuses that with the database layer's text.
  return stmt.col_text(0);
}

Result<std::string> year_last_day(std::int64_t year) {
  // Going through month_date_range reuses its checks and its way of writing the year.
  PR_ASSIGN(auto december, month_date_range(year, 12));
  // December's range starts on YYYY-12-01.
  return december.start.substr(0, december.start.size() - 2) + "31";
}

namespace {

// Walks the active rows of `list_sql` (id and name first) and keeps those
// whose balance, computed by `balance_of`, is below zero. The list is read
// whole before the first balance query runs.
template <class Ref, class Balance>
Result<std::vector<AnnualCloseBalanceWarning>> negative_balances(
    Db& db, std::string_view list_sql, Ref (*make)(std::int64_t, std::string), Balance balance_of) {
  PR_ASSIGN(Stmt stmt, db.prepare(list_sql));
  PR_ASSIGN(std::vector<Ref> refs, collect_rows<Ref>(stmt, [&](const Stmt& row) -> Result<Ref> {
              PR_ASSIGN(std::int64_t id, row.col_i64(0));
              PR_ASSIGN(std::string name, row.col_text(1));
              Ref ref = make(id, std::move(name));
              // Only fund refs have fund_scope, so the third column is read just for funds; the
              // account query selects two columns.
              if constexpr (requires { ref.fund_scope; }) {
                PR_ASSIGN(ref.fund_scope, row.col_text(2));
              }
              return ref;
            }));
  std::vector<AnnualCloseBalanceWarning> negative;
  for (const Ref& ref : refs) {
    PR_ASSIGN(std::int64_t balance, balance_of(ref));
    // A balance of exactly zero is not reported.
    if (balance < 0) negative.push_back({ref.name, balance});
  }
  return negative;
}

}  // namespace

Result<std::vector<AnnualCloseBalanceWarning>> monthly_close_negative_fund_balances(
    Db& db, std::string_view as_of) {
  return negative_balances(
      db, "SELECT id, name, fund_scope FROM funds WHERE is_active = 1 ORDER BY name COLLATE NOCASE",
      +[](std::int64_t id, std::string name) {
        // fund_scope starts empty and is filled from the row's third column.
        return LedgerFundRef{id, std::move(name), {}};
      },
      [&](const LedgerFundRef& fund) {
        return available_fund_balance_for_expense_cents(db, fund, as_of, std::nullopt);
      });
}

Result<std::vector<AnnualCloseBalanceWarning>> monthly_close_negative_account_balances(
    Db& db, std::string_view as_of) {
  return negative_balances(
      db, "SELECT id, name FROM accounts WHERE is_active = 1 ORDER BY name COLLATE NOCASE",
      +[](std::int64_t id, std::string name) {
        return LedgerAccountRef{id, std::move(name)};
      },
      [&](const LedgerAccountRef& account) {
        return available_account_balance_for_expense_cents(db, account, as_of, std::nullopt);
      });
}

std::string format_monthly_close_named_balances_for_error(
    const std::vector<AnnualCloseBalanceWarning>& balances) {
  std::string text;
  for (const auto& entry : balances) {
    if (!text.empty()) text += "; ";
    text += entry.name + ": " + format_cents_as_dollars(entry.balance_cents);
  }
  return text;
}

std::string format_annual_close_months_for_error(const std::vector<std::int64_t>& months) {
  std::string text;
  for (std::int64_t month : months) {
    if (!text.empty()) text += ", ";
    // Months 0..9 are padded to two digits, so 3 gives "03" and 12 stays "12".
    if (month >= 0 && month < 10) text += '0';
    text += std::to_string(month);
  }
  return text;
}

}  // namespace pennaroy
