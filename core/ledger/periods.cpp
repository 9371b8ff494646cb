#include "ledger/periods.h"

#include "base/money.h"

namespace pennaroy {

namespace {

constexpr std::string_view kIncomeSql =
    "SELECT COALESCE(clamped_sum(amount_cents), 0) FROM donations WHERE status = 'posted' AND "
    "donation_date >= ?1 AND donation_date < ?2";

constexpr std::string_view kExpenseSql =
    "SELECT COALESCE(clamped_sum(amount_cents), 0) FROM expenses WHERE status = 'posted' AND "
    "expense_date >= ?1 AND expense_date < ?2";

// A donation carrying a fund (account) id is named by the record's current
// name; an older one without an id by the name stored on it.
constexpr std::string_view kByFundSql =
    "SELECT donations.fund_id, COALESCE(funds.name, donations.fund) AS fund_name, "
    "COALESCE(clamped_sum(donations.amount_cents), 0) FROM donations "
    "LEFT JOIN funds ON funds.id = donations.fund_id "
    "WHERE donations.status = 'posted' AND donations.donation_date >= ?1 AND "
    "donations.donation_date < ?2 "
    "GROUP BY donations.fund_id, fund_name ORDER BY fund_name COLLATE NOCASE";

constexpr std::string_view kByAccountSql =
    "SELECT donations.account_id, COALESCE(accounts.name, donations.account) AS account_name, "
    "COALESCE(clamped_sum(donations.amount_cents), 0) FROM donations "
    "LEFT JOIN accounts ON accounts.id = donations.account_id "
    "WHERE donations.status = 'posted' AND donations.donation_date >= ?1 AND "
    "donations.donation_date < ?2 "
    "GROUP BY donations.account_id, account_name ORDER BY account_name COLLATE NOCASE";

// A donation without a fund id is matched to the fund that now bears its
// stored name; the scope is the fund's scope today.
constexpr std::string_view kConferenceFundLinesSql =
    "SELECT donations.fund_id, COALESCE(funds.name, donations.fund) AS fund_name, "
    "COALESCE(clamped_sum(donations.amount_cents), 0) "
    "FROM donations INNER JOIN funds ON funds.id = donations.fund_id "
    "OR (donations.fund_id IS NULL AND funds.name = donations.fund) "
    "WHERE donations.status = 'posted' AND donations.donation_date >= ?1 "
    "AND donations.donation_date < ?2 AND funds.fund_scope = 'conference' "
    "GROUP BY donations.fund_id, fund_name ORDER BY fund_name COLLATE NOCASE";

// Weekly batches count by their start date alone; any status but "closed" is open.
constexpr std::string_view kOpenBatchesSql =
    "SELECT COUNT(*) FROM weekly_donation_batches WHERE status != 'closed' AND "
    "week_start_date >= ?1 AND week_start_date < ?2";

Result<std::int64_t> integer_in_range(Db& db, std::string_view sql, const MonthDateRange& range) {
  PR_ASSIGN(Stmt stmt, query_row(db, sql, range.start, range.end));
  return stmt.col_i64(0);
}

// Each row: the id (null without one), the name and the total.
Result<std::vector<MonthlyLineItem>> lines_in_range(Db& db, std::string_view sql,
                                                    const MonthDateRange& range) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  PR_TRY(stmt.bind_all(range.start, range.end));
  return collect_rows<MonthlyLineItem>(stmt, [](const Stmt& row) -> Result<MonthlyLineItem> {
    MonthlyLineItem line;
    PR_ASSIGN(line.id, row.col_opt_i64(0));
    PR_ASSIGN(line.name, row.col_text(1));
    PR_ASSIGN(line.total_cents, row.col_i64(2));
    return line;
  });
}

}  // namespace

Result<PeriodTotals> load_period_totals(Db& db, const MonthDateRange& range) {
  PeriodTotals totals;
  PR_ASSIGN(totals.income, integer_in_range(db, kIncomeSql, range));
  PR_ASSIGN(totals.expense, integer_in_range(db, kExpenseSql, range));
  PR_ASSIGN(totals.by_fund, lines_in_range(db, kByFundSql, range));
  PR_ASSIGN(totals.by_account, lines_in_range(db, kByAccountSql, range));
  totals.net = subtract_cents(totals.income, totals.expense);
  return totals;
}

Result<std::vector<MonthlyLineItem>> load_conference_fund_lines(Db& db,
                                                                const MonthDateRange& range) {
  return lines_in_range(db, kConferenceFundLinesSql, range);
}

Result<std::int64_t> count_open_weekly_batches(Db& db, const MonthDateRange& range) {
  return integer_in_range(db, kOpenBatchesSql, range);
}

}  // namespace pennaroy
