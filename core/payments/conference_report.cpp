#include "payments/conference_report.h"

#include "access/sessions.h"
#include "base/money.h"
#include "funds/balances.h"
#include "period/period_lock.h"
#include "store/db.h"

namespace pennaroy {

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

// A donation without a fund id is matched to the fund that now bears its
// stored name; the scope is the fund's scope today.
constexpr std::string_view kConferenceReportSql =
    "SELECT donations.fund_id, COALESCE(funds.name, donations.fund) AS fund_name, "
    "COALESCE(clamped_sum(donations.amount_cents), 0) "
    "FROM donations INNER JOIN funds ON funds.id = donations.fund_id "
    "OR (donations.fund_id IS NULL AND funds.name = donations.fund) "
    "WHERE donations.status = 'posted' AND donations.donation_date >= ?1 "
    "AND donations.donation_date < ?2 AND funds.fund_scope = 'conference' "
    "GROUP BY donations.fund_id, fund_name ORDER BY fund_name COLLATE NOCASE";

// "For 03/2024, conference-designated funds total $1234.56." The amount is
// written from the integer cents, so every total, however large, is exact.
std::string conference_summary(std::int64_t year, std::int64_t month, std::int64_t total_cents) {
  std::string month_text = std::to_string(month);
  if (month_text.size() < 2) month_text.insert(0, 2 - month_text.size(), '0');
  return "For " + month_text + "/" + std::to_string(year) + ", conference-designated funds total " +
         format_cents_as_dollars(total_cents) + ".";
}

}  // namespace

Result<ConferenceReport> get_conference_report(const MonthlySummaryInput& input,
                                               std::string_view session_token, AppState& state) {
  PR_TRY(session_from_token(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(MonthDateRange range, month_date_range(input.year, input.month));

  ConferenceReport report;
  report.year = input.year;
  report.month = input.month;
  PR_ASSIGN(Stmt st, db->prepare(kConferenceReportSql));
  PR_TRY(st.bind_all(range.start, range.end));
  PR_ASSIGN(report.by_fund,
            collect_rows<MonthlyLineItem>(st, [](const Stmt& row) -> Result<MonthlyLineItem> {
              MonthlyLineItem item;
              PR_ASSIGN(item.id, row.col_opt_i64(0));
              PR_ASSIGN(item.name, row.col_text(1));
              PR_ASSIGN(item.total_cents, row.col_i64(2));
              return item;
            }));
  WideCents total = 0;
  for (const MonthlyLineItem& item : report.by_fund) total += item.total_cents;
  report.total_cents = clamp_cents(total);
  report.summary = conference_summary(report.year, report.month, report.total_cents);
  return report;
}

}  // namespace pennaroy
