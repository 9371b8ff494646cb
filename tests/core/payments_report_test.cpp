// The conference report's edges: the month's bounds, voided gifts, the
// fund's scope and name as they are now, gifts matched by name only, the
// sentence written from integer cents, and the gate and month refusals.
#include <gtest/gtest.h>

#include "payments_test_support.h"

namespace pennaroy::testing {
namespace {

using nlohmann::json;

class PaymentsReport : public PaymentsFixture {
 protected:
  json report(std::int64_t year, std::int64_t month) {
    return ok_as(viewer_, "get_conference_report", {{"year", year}, {"month", month}});
  }
};

TEST_F(PaymentsReport, CountsTheMonthsPostedGiftsToFundsThatAreConferenceNow) {
  const std::int64_t missions = add_fund("missions", "conference");
  const std::int64_t camp = add_fund("Camp", "local");
  add_account("Checking", 0);
  add_donation("2024-01-31", "missions", "Checking", 111);   // the month before
  add_donation("2024-02-01", "missions", "Checking", 1000);  // first day
  add_donation("2024-02-29", "missions", "Checking", 2000);  // last day (leap year)
  add_donation("2024-03-01", "missions", "Checking", 4000);  // the next month
  add_donation("2024-02-10", "missions", "Checking", 8000, "voided");
  add_donation("2024-02-11", "Camp", "Checking", 300);
  add_donation("2024-02-12", "Old Camp Name", "Checking", 50, "posted", /*by_name_only=*/true);
  add_donation("2024-02-13", "Camp", "Checking", 20, "posted", /*by_name_only=*/true);

  json r = report(2024, 2);
  EXPECT_EQ(r["byFund"],
            json::array({{{"id", missions}, {"name", "missions"}, {"totalCents", 3000}}}));
  EXPECT_EQ(r["summary"], "For 02/2024, conference-designated funds total $30.00.");

  // Rescoped and renamed: Camp's past gifts now count under its new name;
  // the one carrying its former name matches no fund and stays out.
  exec("UPDATE funds SET fund_scope = 'conference', name = 'Camp Fund' WHERE id = " +
       std::to_string(camp));
  // A gift without an id that bears the current name is a line of its own.
  add_donation("2024-02-14", "Camp Fund", "Checking", 7, "posted", /*by_name_only=*/true);
  r = report(2024, 2);
  EXPECT_EQ(r["totalCents"], 3307);
  ASSERT_EQ(r["byFund"].size(), 3u);
  EXPECT_EQ(r["byFund"][2], json({{"id", missions}, {"name", "missions"}, {"totalCents", 3000}}))
      << "ordered by name without regard to case";
  json camp_lines = {r["byFund"][0], r["byFund"][1]};
  if (camp_lines[0]["id"].is_null()) std::swap(camp_lines[0], camp_lines[1]);
  EXPECT_EQ(camp_lines[0], json({{"id", camp}, {"name", "Camp Fund"}, {"totalCents", 300}}));
  EXPECT_EQ(camp_lines[1], json({{"id", nullptr}, {"name", "Camp Fund"}, {"totalCents", 7}}));

  // Remittances of the month change nothing.
  ok("create_conference_remittance_batch",
     {{"date", "2024-02-20"},
      {"account", "Checking"},
      {"recipient", "Conf"},
      {"reference", ""},
      {"notes", ""},
      {"lines", json::array({{{"fund", "missions"}, {"amountCents", 500}, {"notes", ""}}})}});
  EXPECT_EQ(report(2024, 2)["totalCents"], 3307);
}

TEST_F(PaymentsReport, TheSentenceIsExactForEveryTotal) {
  add_fund("Missions", "conference");
  add_account("Checking", 0);
  struct Case {
    std::int64_t year, month, cents;
    const char* summary;
  };
  // Each month gets its own gift; the empty month has none.
  const Case cases[] = {
      {2024, 5, 0, "For 05/2024, conference-designated funds total $0.00."},
      {2024, 6, 5, "For 06/2024, conference-designated funds total $0.05."},
      {2024, 12, 123456789, "For 12/2024, conference-designated funds total $1234567.89."},
      // 2^53 + 1 cents: a double would print ...992.00, the cents are 93.
      {2025, 1, 9007199254740993,
       "For 01/2025, conference-designated funds total $90071992547409.93."},
  };
  for (const Case& c : cases) {
    if (c.cents > 0) {
      char date[16];
      std::snprintf(date, sizeof date, "%04lld-%02lld-15", static_cast<long long>(c.year),
                    static_cast<long long>(c.month));
      add_donation(date, "Missions", "Checking", c.cents);
    }
    json r = report(c.year, c.month);
    EXPECT_EQ(r["totalCents"], c.cents);
    EXPECT_EQ(r["summary"], c.summary);
    EXPECT_EQ(r["byFund"].size(), c.cents > 0 ? 1u : 0u);
  }
  // The year is not checked.
  EXPECT_EQ(report(-5, 1)["summary"], "For 01/-5, conference-designated funds total $0.00.");
}

TEST_F(PaymentsReport, RefusesAMonthOutsideTheYearAndAMissingSession) {
  for (int month : {0, 13}) {
    EXPECT_EQ(refused_as(viewer_, "get_conference_report", {{"year", 2024}, {"month", month}}),
              "Month must be between 1 and 12.");
  }
  EXPECT_EQ(refused_as("", "get_conference_report", {{"year", 2024}, {"month", 1}}),
            "Session expired. Please sign in again.");
  EXPECT_EQ(refused_as(viewer_, "get_conference_report", {{"year", 2024}}),
            "invalid args `input` for command `get_conference_report`: missing field `month` "
            "(struct MonthlySummaryInput)");
}

}  // namespace
}  // namespace pennaroy::testing
