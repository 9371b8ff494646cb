/*
 * Closes and reopens months and years. Each handler checks the money session first and then takes
 * the database lock. Its local guard keeps that lock until the fresh summary has been reloaded, so
 * the gates, the write and the reload all see one state. A close runs its gates in order and stops
 * at the first refusal; a reopen needs a non-empty trimmed reason and a stored status of exactly
 * "closed". The write is one upsert per period, passed with its audit row to
 * commit_audited_statement, so a period keeps a single row whose status flips between "closed" and
 * "reopened".
 */
#include "close/closes.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "base/utf8.h"
#include "close/gates.h"
#include "ledger/balances.h"
#include "ledger/periods.h"
#include "period/period_lock.h"

namespace pennaroy {

// Fields are read by position (year at 0, month at 1, notes at 2), matching kFields; the first
// field that fails to read ends the read with its error.
Result<MonthlyCloseInput> MonthlyCloseInput::read(const InputReader& r) {
  MonthlyCloseInput in;
  PR_ASSIGN(in.year, r.i64(0, "year"));
  PR_ASSIGN(in.month, r.i64(1, "month"));
  PR_ASSIGN(in.notes, r.text(2, "notes"));
  return in;
}

Result<AnnualCloseInput> AnnualCloseInput::read(const InputReader& r) {
  AnnualCloseInput in;
  PR_ASSIGN(in.year, r.i64(0, "year"));
  PR_ASSIGN(in.notes, r.text(1, "notes"));
  return in;
}

namespace {

// There is one row per (year, month), so closing a reopened month updates that row's status, notes
// and close time instead of adding a row; ?1 is the year, ?2 the month, ?3 the notes.
constexpr std::string_view kCloseMonthSql =
    "INSERT INTO monthly_closes (year, month, status, notes, closed_at) "
    "VALUES (?1, ?2, 'closed', ?3, CURRENT_TIMESTAMP) "
    "ON CONFLICT(year, month) DO UPDATE SET status = 'closed', notes = excluded.notes, "
    "closed_at = CURRENT_TIMESTAMP";

// Reopening sets closed_at to NULL, which the summaries read back as an empty string through
// COALESCE.
constexpr std::string_view kReopenMonthSql =
    "INSERT INTO monthly_closes (year, month, status, notes, closed_at) "
    "VALUES (?1, ?2, 'reopened', ?3, NULL) "
    "ON CONFLICT(year, month) DO UPDATE SET status = 'reopened', notes = excluded.notes, "
    "closed_at = NULL";

// The year rows follow the month upserts, keyed on year alone, with ?1 the year and ?2 the notes.
constexpr std::string_view kCloseYearSql =
    "INSERT INTO annual_closes (year, status, notes, closed_at) "
    "VALUES (?1, 'closed', ?2, CURRENT_TIMESTAMP) "
    "ON CONFLICT(year) DO UPDATE SET status = 'closed', notes = excluded.notes, "
    "closed_at = CURRENT_TIMESTAMP";

constexpr std::string_view kReopenYearSql =
    "INSERT INTO annual_closes (year, status, notes, closed_at) "
    "VALUES (?1, 'reopened', ?2, NULL) "
    "ON CONFLICT(year) DO UPDATE SET status = 'reopened', notes = excluded.notes, "
    "closed_at = NULL";

// The funds first: with a negative fund the accounts are not examined.
Status ensure_no_negative_balances(Db& db, std::string_view as_of, const char* funds_text,
                                   const char* accounts_text) {
  PR_ASSIGN(auto funds, monthly_close_negative_fund_balances(db, as_of));
  if (!funds.empty()) {
    return fail(funds_text + format_monthly_close_named_balances_for_error(funds) + ".");
  }
  PR_ASSIGN(auto accounts, monthly_close_negative_account_balances(db, as_of));
  if (!accounts.empty()) {
    return fail(accounts_text + format_monthly_close_named_balances_for_error(accounts) + ".");
  }
  return {};
}

// A month's audit entity id, year × 100 + month (202403 for March 2024).
Result<std::int64_t> month_entity_id(std::int64_t year, std::int64_t month) {
  std::int64_t scaled = 0;
  std::int64_t id = 0;
  // Both steps are checked, so a year too large for year × 100 to fit in int64 is refused instead
  // of wrapping into another period's id.
  if (__builtin_mul_overflow(year, 100, &scaled) || __builtin_add_overflow(scaled, month, &id)) {
    return fail(kIntegerOverflowText);
  }
  return id;
}

// The month's audit row: "Month closed: 2024-03" and its after image.
Result<AuditRow> month_audit_row(std::int64_t year, std::int64_t month, const char* action,
                                 const char* summary_prefix, nlohmann::json after) {
  PR_ASSIGN(std::int64_t entity_id, month_entity_id(year, month));
  PR_ASSIGN(std::string label, month_label(year, month));
  return AuditRow{.action = action,
                  .entity_type = "monthly_close",
                  .entity_id = entity_id,
                  .summary = summary_prefix + label,
                  .after_json = audit_image(after)};
}

AuditRow year_audit_row(std::int64_t year, const char* action, const char* summary_prefix,
                        const std::string& notes, const char* status) {
  return AuditRow{
      .action = action,
      .entity_type = "annual_close",
      .entity_id = year,
      .summary = summary_prefix + std::to_string(year),
      .after_json = audit_image({{"notes", notes}, {"status", status}, {"year", year}})};
}

}  // namespace

Result<MonthlySummary> close_month(const MonthlyCloseInput& input, std::string_view session_token,
                                   AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  Db& db = *conn;
  // Checked before any query, so a month outside 1..12 is refused without reading the database;
  // the range also bounds the batch count.
  PR_ASSIGN(auto range, month_date_range(input.year, input.month));
  // A closed year blocks closing and reopening any of its months.
  PR_TRY(ensure_year_open_for_month_close_change(db, input.year));
  PR_ASSIGN(std::optional<std::string> status,
            stored_month_close_status(db, input.year, input.month));
  // Only an exact "closed" refuses; no row (nullopt) and "reopened" may both be closed.
  if (status == kClosedStatus) return fail(kMonthAlreadyClosedText);

  PR_ASSIGN(std::int64_t open_batches, count_open_weekly_batches(db, range));
  if (open_batches > 0) return fail(kOpenWeeklyBatchesText);

  // range.end is the first day of the next month, so balances are taken at the month's own last
  // day; "2024-03-01" gives "2024-02-29".
  PR_ASSIGN(std::string last_day, monthly_close_inclusive_end_date(db, range.end));
  PR_TRY(ensure_no_negative_balances(db, last_day, kMonthNegativeFundsText,
                                     kMonthNegativeAccountsText));

  // Close notes may be empty; they are stored trimmed, and the same text goes into the audit
  // image.
  const std::string notes = trim(input.notes);
  PR_ASSIGN(
      AuditRow audit,
      month_audit_row(
          input.year, input.month, "close", "Month closed: ",
          {{"month", input.month}, {"notes", notes}, {"status", "closed"}, {"year", input.year}}));
  PR_TRY(commit_audited_statement(db, state.journal, kCloseMonthSql, audit, nullptr, input.year,
                                  input.month, notes));
  // Reloaded on the same locked connection, so the answer shows the row just written.
  return load_monthly_summary_from_conn(db, input.year, input.month);
}

Result<MonthlySummary> reopen_month(const MonthlyCloseInput& input, std::string_view session_token,
                                    AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string reason = trim(input.notes);
  // The reason is checked before the lock is taken, so an empty or all-space reason never waits on
  // the database.
  if (reason.empty()) return fail(kMonthReopenReasonText);
  PR_ASSIGN(auto conn, state.db.lock());
  Db& db = *conn;
  // Only validates the month; the range itself is not kept because a reopen checks neither batches
  // nor balances.
  PR_TRY(month_date_range(input.year, input.month));
  PR_TRY(ensure_year_open_for_month_close_change(db, input.year));
  PR_ASSIGN(std::optional<std::string> status,
            stored_month_close_status(db, input.year, input.month));
  // A month with no row, or one already "reopened", is refused.
  if (status != kClosedStatus) return fail(kMonthNotClosedText);

  PR_ASSIGN(AuditRow audit, month_audit_row(input.year, input.month, "reopen", "Month reopened: ",
                                            {{"month", input.month},
                                             {"reason", reason},
                                             {"status", "reopened"},
                                             {"year", input.year}}));
  PR_TRY(commit_audited_statement(db, state.journal, kReopenMonthSql, audit, nullptr, input.year,
                                  input.month, reason));
  return load_monthly_summary_from_conn(db, input.year, input.month);
}

Result<AnnualSummary> close_year(const AnnualCloseInput& input, std::string_view session_token,
                                 AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  Db& db = *conn;
  PR_ASSIGN(std::optional<std::string> status, stored_annual_close_status(db, input.year));
  if (status == kClosedStatus) return fail(kYearAlreadyClosedText);
  // Every month not closed blocks the year, and the list becomes the message; months 1, 2 and 12
  // give "... 01, 02, 12.".
  const std::vector<std::int64_t> unclosed = annual_close_unclosed_months(db, input.year);
  if (!unclosed.empty()) {
    return fail(kYearUnclosedMonthsText + format_annual_close_months_for_error(unclosed) + ".");
  }
  // Balances are judged at December 31 of the year.
  PR_ASSIGN(const std::string year_end, year_last_day(input.year));
  PR_TRY(
      ensure_no_negative_balances(db, year_end, kYearNegativeFundsText, kYearNegativeAccountsText));

  const std::string notes = trim(input.notes);
  PR_TRY(commit_audited_statement(
      db, state.journal, kCloseYearSql,
      year_audit_row(input.year, "close", "Year closed: ", notes, "closed"), nullptr, input.year,
      notes));
  return load_annual_summary_from_conn(db, input.year);
}

Result<AnnualSummary> reopen_year(const AnnualCloseInput& input, std::string_view session_token,
                                  AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string reason = trim(input.notes);
  if (reason.empty()) return fail(kYearReopenReasonText);
  PR_ASSIGN(auto conn, state.db.lock());
  Db& db = *conn;
  PR_ASSIGN(std::optional<std::string> status, stored_annual_close_status(db, input.year));
  // Reopening a year leaves its months' rows unchanged.
  if (status != kClosedStatus) return fail(kYearNotClosedText);
  PR_TRY(commit_audited_statement(
      db, state.journal, kReopenYearSql,
      year_audit_row(input.year, "reopen", "Year reopened: ", reason, "reopened"), nullptr,
      input.year, reason));
  return load_annual_summary_from_conn(db, input.year);
}

}  // namespace pennaroy
