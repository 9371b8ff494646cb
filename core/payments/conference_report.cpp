/*
 * Builds the month's conference report. It checks that the caller holds any session, then takes
 * the database lock and turns year and month into a date range. It asks the ledger reader for one
 * line per conference-scope fund and adds those lines into one total. The summary sentence is
 * formatted from that same total, so the text and totalCents always agree.
 */
#include "payments/conference_report.h"

#include "access/sessions.h"
#include "base/money.h"
#include "ledger/balances.h"
#include "ledger/periods.h"
#include "period/period_lock.h"
#include "store/db.h"

namespace pennaroy {

// The keys are written in a fixed order: year, month, totalCents, byFund (the per-fund lines as an
// array) and summary.
void ConferenceReport::write_json(JsonWriter& w) const {
  w.begin_object();
  w.member("year", year);
  w.member("month", month);
  w.member("totalCents", total_cents);
  w.key("byFund");
  write_json_list(w, by_fund);
  w.member("summary", summary);
  w.end_object();
}

namespace {

// "For 03/2024, conference-designated funds total $1234.56." The amount is
// written from the integer cents, so every total, however large, is exact.
std::string conference_summary(std::int64_t year, std::int64_t month, std::int64_t total_cents) {
  // The month is padded to two digits, so 3 becomes "03" and 12 stays "12". The year is written as
  // is.
  std::string month_text = std::to_string(month);
  if (month_text.size() < 2) month_text.insert(0, 2 - month_text.size(), '0');
  return "For " + month_text + "/" + std::to_string(year) + ", conference-designated funds total " +
         format_cents_as_dollars(total_cents) + ".";
}

}  // namespace

Result<ConferenceReport> get_conference_report(const MonthlySummaryInput& input,
                                               std::string_view session_token, AppState& state) {
  // The token is checked before the database lock is taken, so a bad session never waits on the
  // database.
  PR_TRY(session_from_token(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(MonthDateRange range, month_date_range(input.year, input.month));

  ConferenceReport report;
  report.year = input.year;
  report.month = input.month;
  PR_ASSIGN(report.by_fund, load_conference_fund_lines(*db, range));
  // The lines are summed in WideCents and narrowed by clamp_cents. The summary then uses the
  // narrowed report.total_cents, so it shows exactly what the JSON carries.
  WideCents total = 0;
  for (const MonthlyLineItem& item : report.by_fund) total += item.total_cents;
  report.total_cents = clamp_cents(total);
  report.summary = conference_summary(report.year, report.month, report.total_cents);
  return report;
}

}  // namespace pennaroy
