/*
 * Builds the board's monthly and annual summaries and writes them as JSON. Each loader gets totals
 * from load_period_totals over its date range, reads the stored close row, and fills the shared
 * fields and board sentence through fill_period. The annual loader then reloads each of the twelve
 * months for its by_month nets. It also reuses the close gates for unclosed months and for
 * balances below zero at December 31, so it shows what would block a year close. Amounts stay
 * integer cents until the sentence turns them into dollars.
 */
#include "close/summaries.h"

#include <charconv>
#include <system_error>

#include "access/sessions.h"
#include "base/money.h"
#include "close/gates.h"
#include "ledger/balances.h"
#include "ledger/periods.h"
#include "period/period_lock.h"

namespace pennaroy {

void AnnualCloseBalanceWarning::write_json(JsonWriter& w) const {
  w.begin_object().member("name", name).member("balanceCents", balance_cents).end_object();
}

// Keys are written in this order; byFund and byAccount go through write_json_list, with each item
// writing itself.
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
  // unclosedMonths is a plain array of month numbers, not objects.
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
  // -25005 cents becomes -250.05 and then "$-250.05"; 150000 becomes "$1500.00".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(cents) / 100.0,
                                 std::chars_format::fixed, 2);
  if (ec != std::errc{}) return "$?";  // cannot happen: 400 bytes hold any int64 / 100
  return "$" + std::string(buf, end);
}

namespace {

constexpr std::string_view kMonthStatusSql =
    "SELECT status, notes, COALESCE(closed_at, '') FROM monthly_closes "
    "WHERE year = ?1 AND month = ?2";

constexpr std::string_view kYearStatusSql =
    "SELECT status, notes, COALESCE(closed_at, '') FROM annual_closes WHERE year = ?1";

// The stored status, notes and close time of a period. Never fails: no row,
// a statement that cannot run or a value that is not text reads as "open".
struct CloseRow {
  // These defaults are what read_close_row answers when the read fails.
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
    // COALESCE keeps a reopened period's NULL closed_at from failing the read, which would turn
    // the whole row into the "open" default.
    PR_ASSIGN(out.closed_at, stmt.col_text(2));
    return out;
  };
  return read().value_or(CloseRow{});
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
  // With income 150000, expense 52525 and net 97475 cents for March 2026, this gives "For 03/2026,
  // recorded income totals $1500.00, recorded expenses total $525.25, and net activity is
  // $974.75."
  summary.board_summary = "For " + period + ", recorded income totals " +
                          board_dollars(totals.income) + ", recorded expenses total " +
                          board_dollars(totals.expense) + ", and net activity is " +
                          board_dollars(totals.net) + ".";
}

}  // namespace

Result<MonthlySummary> load_monthly_summary_from_conn(Db& db, std::int64_t year,
                                                      std::int64_t month) {
  // An invalid month fails here, before the totals query runs.
  PR_ASSIGN(auto range, month_date_range(year, month));
  PR_ASSIGN(PeriodTotals totals, load_period_totals(db, range));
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
  // One range runs from January 1 to December's end, the first day of the next year, so the year
  // totals come from one query rather than from summing months.
  PR_ASSIGN(PeriodTotals totals, load_period_totals(db, {january.start, december.end}));
  AnnualSummary summary;
  fill_period(summary, year, std::to_string(year), std::move(totals),
              read_close_row(db, kYearStatusSql, year));
  for (std::int64_t month = 1; month <= 12; ++month) {
    // Each month is loaded in full, with its own totals query and close-row read, though only
    // net_cents is kept; any month that fails fails the annual summary.
    PR_ASSIGN(MonthlySummary monthly, load_monthly_summary_from_conn(db, year, month));
    PR_ASSIGN(std::string label, month_label(year, month));
    // The line has no id; its name is the month label and its amount is the month's net.
    summary.by_month.push_back({std::nullopt, std::move(label), monthly.net_cents});
  }
  // This is the same list close_year refuses on.
  summary.unclosed_months = annual_close_unclosed_months(db, year);
  PR_ASSIGN(const std::string year_end, year_last_day(year));
  PR_ASSIGN(summary.negative_funds, monthly_close_negative_fund_balances(db, year_end));
  PR_ASSIGN(summary.negative_accounts, monthly_close_negative_account_balances(db, year_end));
  return summary;
}

Result<MonthlySummary> get_monthly_summary(const MonthlySummaryInput& input,
                                           std::string_view session_token, AppState& state) {
  // The session check comes before the lock, as in the other read commands.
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
