#include "close/summaries.h"

#include <charconv>
#include <system_error>

#include "access/sessions.h"
#include "base/money.h"
#include "close/gates.h"
#include "funds/balances.h"
#include "period/period_lock.h"

namespace pennaroy {

void AnnualCloseBalanceWarning::write_json(JsonWriter& w) const {
  w.begin_object().member("name", name).member("balanceCents", balance_cents).end_object();
}

void MonthlySummary::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("year", year)
      .member("month", month)
      .member("totalIncomeCents", total_income_cents)
      .member("totalExpenseCents", total_expense_cents)
      .member("netCents", net_cents)
      .member("closeStatus", close_status)
      .member("closeNotes", close_notes)
      .member("closedAt", closed_at)
      .key("byFund");
  write_json_list(w, by_fund);
  w.key("byAccount");
  write_json_list(w, by_account);
  w.member("boardSummary", board_summary).end_object();
}

void AnnualSummary::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("year", year)
      .member("totalIncomeCents", total_income_cents)
      .member("totalExpenseCents", total_expense_cents)
      .member("netCents", net_cents)
      .member("closeStatus", close_status)
      .member("closeNotes", close_notes)
      .member("closedAt", closed_at)
      .key("byFund");
  write_json_list(w, by_fund);
  w.key("byAccount");
  write_json_list(w, by_account);
  w.key("byMonth");
  write_json_list(w, by_month);
  w.member("boardSummary", board_summary).key("unclosedMonths").begin_array();
  for (std::int64_t month : unclosed_months) w.value(month);
  w.end_array().key("negativeFunds");
  write_json_list(w, negative_funds);
  w.key("negativeAccounts");
  write_json_list(w, negative_accounts);
  w.end_object();
}

Result<AnnualSummaryInput> AnnualSummaryInput::read(const InputReader& r) {
  AnnualSummaryInput in;
  PR_ASSIGN(in.year, r.i64(0, "year"));
  return in;
}

Result<std::string> month_label(std::int64_t year, std::int64_t month) {
  PR_ASSIGN(auto range, month_date_range(year, month));
  // The range starts on YYYY-MM-01.
  return range.start.substr(0, range.start.size() - 3);
}

std::string board_dollars(std::int64_t cents) {
  // to_chars is locale-independent: the window's locale may use a decimal comma.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(cents) / 100.0,
                                 std::chars_format::fixed, 2);
  if (ec != std::errc{}) return "$?";  // cannot happen: 400 bytes hold any int64 / 100
  return "$" + std::string(buf, end);
}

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

constexpr std::string_view kMonthStatusSql =
    "SELECT status, notes, COALESCE(closed_at, '') FROM monthly_closes "
    "WHERE year = ?1 AND month = ?2";

constexpr std::string_view kYearStatusSql =
    "SELECT status, notes, COALESCE(closed_at, '') FROM annual_closes WHERE year = ?1";

Result<std::int64_t> sum_in_range(Db& db, std::string_view sql, const MonthDateRange& range) {
  PR_ASSIGN(Stmt stmt, query_row(db, sql, range.start, range.end));
  return stmt.col_i64(0);
}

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

// The stored status, notes and close time of a period. Never fails: no row,
// a statement that cannot run or a value that is not text reads as "open".
struct CloseRow {
  std::string status = "open";
  std::string notes;
  std::string closed_at;
};

template <class... Keys>
CloseRow read_close_row(Db& db, std::string_view sql, const Keys&... keys) {
  auto read = [&]() -> Result<CloseRow> {
    PR_ASSIGN(Stmt stmt, query_row(db, sql, keys...));
    CloseRow out;
    PR_ASSIGN(out.status, stmt.col_text(0));
    PR_ASSIGN(out.notes, stmt.col_text(1));
    PR_ASSIGN(out.closed_at, stmt.col_text(2));
    return out;
  };
  return read().value_or(CloseRow{});
}

// Income, expense, net and the two income lists of one range.
struct PeriodTotals {
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t net = 0;
  std::vector<MonthlyLineItem> by_fund;
  std::vector<MonthlyLineItem> by_account;
};

Result<PeriodTotals> totals_in_range(Db& db, const MonthDateRange& range) {
  PeriodTotals totals;
  PR_ASSIGN(totals.income, sum_in_range(db, kIncomeSql, range));
  PR_ASSIGN(totals.expense, sum_in_range(db, kExpenseSql, range));
  PR_ASSIGN(totals.by_fund, lines_in_range(db, kByFundSql, range));
  PR_ASSIGN(totals.by_account, lines_in_range(db, kByAccountSql, range));
  totals.net = subtract_cents(totals.income, totals.expense);
  return totals;
}

// The fields a monthly and an annual summary share, with the board sentence
// "For {period}, recorded income totals $…, recorded expenses total $…, and
// net activity is $…."
template <class Summary>
void fill_period(Summary& summary, std::int64_t year, const std::string& period,
                 PeriodTotals totals, CloseRow close_row) {
  summary.year = year;
  summary.total_income_cents = totals.income;
  summary.total_expense_cents = totals.expense;
  summary.net_cents = totals.net;
  summary.close_status = std::move(close_row.status);
  summary.close_notes = std::move(close_row.notes);
  summary.closed_at = std::move(close_row.closed_at);
  summary.by_fund = std::move(totals.by_fund);
  summary.by_account = std::move(totals.by_account);
  summary.board_summary = "For " + period + ", recorded income totals " +
                          board_dollars(totals.income) + ", recorded expenses total " +
                          board_dollars(totals.expense) + ", and net activity is " +
                          board_dollars(totals.net) + ".";
}

}  // namespace

Result<MonthlySummary> load_monthly_summary_from_conn(Db& db, std::int64_t year,
                                                      std::int64_t month) {
  PR_ASSIGN(auto range, month_date_range(year, month));
  PR_ASSIGN(PeriodTotals totals, totals_in_range(db, range));
  MonthlySummary summary;
  summary.month = month;
  // "For 03/2026, ...": the month as two digits, the year as a plain integer.
  fill_period(summary, year,
              (month < 10 ? "0" : "") + std::to_string(month) + "/" + std::to_string(year),
              std::move(totals), read_close_row(db, kMonthStatusSql, year, month));
  return summary;
}

Result<AnnualSummary> load_annual_summary_from_conn(Db& db, std::int64_t year) {
  PR_ASSIGN(auto january, month_date_range(year, 1));
  PR_ASSIGN(auto december, month_date_range(year, 12));
  PR_ASSIGN(PeriodTotals totals, totals_in_range(db, {january.start, december.end}));
  AnnualSummary summary;
  fill_period(summary, year, std::to_string(year), std::move(totals),
              read_close_row(db, kYearStatusSql, year));
  for (std::int64_t month = 1; month <= 12; ++month) {
    PR_ASSIGN(MonthlySummary monthly, load_monthly_summary_from_conn(db, year, month));
    PR_ASSIGN(std::string label, month_label(year, month));
    summary.by_month.push_back({std::nullopt, std::move(label), monthly.net_cents});
  }
  summary.unclosed_months = annual_close_unclosed_months(db, year);
  PR_ASSIGN(const std::string year_end, year_last_day(year));
  PR_ASSIGN(summary.negative_funds, monthly_close_negative_fund_balances(db, year_end));
  PR_ASSIGN(summary.negative_accounts, monthly_close_negative_account_balances(db, year_end));
  return summary;
}

Result<MonthlySummary> get_monthly_summary(const MonthlySummaryInput& input,
                                           std::string_view session_token, AppState& state) {
  PR_TRY(session_from_token(session_token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  return load_monthly_summary_from_conn(*conn, input.year, input.month);
}

Result<AnnualSummary> get_annual_summary(const AnnualSummaryInput& input,
                                         std::string_view session_token, AppState& state) {
  PR_TRY(session_from_token(session_token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  return load_annual_summary_from_conn(*conn, input.year);
}

}  // namespace pennaroy
