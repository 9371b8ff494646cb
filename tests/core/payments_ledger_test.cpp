// One month of a small church worked by hand: donations into conference,
// local and custom funds, expenses, a transfer each way between a local and
// a conference fund, a remittance batch of several lines and one voided
// batch. Every balance and the conference report are checked against the
// figures computed below, not against the code's own sums.
#include <gtest/gtest.h>

#include "ledger/balances.h"
#include "payments_test_support.h"

namespace pennaroy::testing {
namespace {

using nlohmann::json;

class PaymentsLedger : public PaymentsFixture {
 protected:
  std::int64_t fund_balance(const std::string& name, const std::string& date) {
    LedgerFundRef ref{count("SELECT id FROM funds WHERE name = " + q(name)), name,
                      text("SELECT fund_scope FROM funds WHERE name = " + q(name))};
    auto conn = state().db.lock();
    EXPECT_TRUE(conn);
    auto balance = available_fund_balance_for_expense_cents(**conn, ref, date, std::nullopt);
    EXPECT_TRUE(balance) << balance.error();
    return balance.value_or(-1);
  }

  std::int64_t account_balance(const std::string& name, const std::string& date) {
    LedgerAccountRef ref{count("SELECT id FROM accounts WHERE name = " + q(name)), name};
    auto conn = state().db.lock();
    EXPECT_TRUE(conn);
    auto balance = available_account_balance_for_expense_cents(**conn, ref, date, std::nullopt);
    EXPECT_TRUE(balance) << balance.error();
    return balance.value_or(-1);
  }
};

TEST_F(PaymentsLedger, AHandWorkedMonthGivesEveryBalanceAndTheConferenceReport) {
  add_fund("General", "local");
  add_fund("Missions", "conference");
  add_fund("Youth", "conference");
  add_fund("Building", "custom");
  add_account("Checking", 100000);
  add_account("Savings", 50000);
  add_account("Cash", 0);

  // Donations. The voided one, the April one and the custom-fund one stay
  // out of the report; the name-only Youth gift is its own report line.
  add_donation("2024-03-03", "General", "Checking", 40000);
  add_donation("2024-03-03", "Missions", "Checking", 25000);
  add_donation("2024-03-05", "Building", "Checking", 3000);
  add_donation("2024-03-10", "Youth", "Cash", 8000);
  add_donation("2024-03-12", "Youth", "Cash", 500, "posted", /*by_name_only=*/true);
  add_donation("2024-03-17", "Missions", "Savings", 5000);
  add_donation("2024-03-20", "Missions", "Checking", 7000, "voided");
  add_donation("2024-03-31", "Youth", "Checking", 2000);
  add_donation("2024-04-01", "Missions", "Checking", 9900);

  ok("create_expense", {{"date", "2024-03-05"},
                        {"payee", "Power company"},
                        {"fund", "General"},
                        {"account", "Checking"},
                        {"amountCents", 12000},
                        {"category", "Utilities"},
                        {"reference", "INV-88"},
                        {"notes", ""}});
  json expenses = ok("create_expense", {{"date", "2024-03-11"},
                                        {"payee", " Camp store "},
                                        {"fund", "Youth"},
                                        {"account", "Cash"},
                                        {"amountCents", 3000},
                                        {"category", ""},
                                        {"reference", ""},
                                        {"notes", "snacks"}});
  ASSERT_EQ(expenses.size(), 2u);
  EXPECT_EQ(expenses[0]["payee"], "Camp store");  // newest date first, trimmed

  // Local to conference within one account; conference to local across two.
  ok("create_internal_transfer", {{"date", "2024-03-07"},
                                  {"fromFund", "General"},
                                  {"toFund", "Missions"},
                                  {"fromAccount", "Checking"},
                                  {"toAccount", "Checking"},
                                  {"amountCents", 5000},
                                  {"reference", ""},
                                  {"notes", ""}});
  ok("create_internal_transfer", {{"date", "2024-03-18"},
                                  {"fromFund", "Missions"},
                                  {"toFund", "General"},
                                  {"fromAccount", "Savings"},
                                  {"toAccount", "Checking"},
                                  {"amountCents", 2000},
                                  {"reference", ""},
                                  {"notes", ""}});

  json made =
      ok("create_conference_remittance_batch",
         {{"date", "2024-03-25"},
          {"account", "Checking"},
          {"recipient", "North Conference"},
          {"reference", "Q1"},
          {"notes", ""},
          {"lines",
           json::array({{{"fund", "Missions"}, {"amountCents", 10000}, {"notes", "tithe"}},
                        {{"fund", "Youth"}, {"amountCents", 1500}, {"notes", ""}},
                        {{"fund", "Missions"}, {"amountCents", 2000}, {"notes", "offering"}}})}});
  ASSERT_EQ(made[1].size(), 1u);
  EXPECT_EQ(made[1][0]["totalCents"], 13500);
  EXPECT_EQ(made[1][0]["lines"].size(), 3u);

  json wrong =
      ok("create_conference_remittance_batch",
         {{"date", "2024-03-26"},
          {"account", "Checking"},
          {"recipient", "North Conference"},
          {"reference", ""},
          {"notes", ""},
          {"lines", json::array({{{"fund", "Missions"}, {"amountCents", 1000}, {"notes", ""}}})}});
  const std::int64_t wrong_id = wrong[1][0]["id"];
  json after_void =
      ok("void_conference_remittance_batch", {{"id", wrong_id}, {"reason", "Sent twice"}});
  EXPECT_EQ(after_void[0].size(), 3u);  // the three posted lines of the first batch
  EXPECT_EQ(after_void[1].size(), 1u);

  // Funds on 2024-03-31:
  //   General  = 40000 + 2000 (in) - 12000 - 5000 (out)                 = 25000
  //   Missions = 25000 + 5000 + 5000 (in) - 2000 (out) - 10000 - 2000  = 21000
  //   Youth    = 8000 + 500 + 2000 - 3000 - 1500                       =  6000
  //   Building = 3000                                                  =  3000
  EXPECT_EQ(fund_balance("General", "2024-03-31"), 25000);
  EXPECT_EQ(fund_balance("Missions", "2024-03-31"), 21000);
  EXPECT_EQ(fund_balance("Youth", "2024-03-31"), 6000);
  EXPECT_EQ(fund_balance("Building", "2024-03-31"), 3000);
  // Accounts on 2024-03-31:
  //   Checking = 100000 + 40000 + 25000 + 3000 + 2000 + 5000 + 2000 (in)
  //              - 12000 - 5000 (out) - 13500 (batch)                  = 146500
  //   Savings  = 50000 + 5000 - 2000                                   =  53000
  //   Cash     = 8000 + 500 - 3000                                     =   5500
  EXPECT_EQ(account_balance("Checking", "2024-03-31"), 146500);
  EXPECT_EQ(account_balance("Savings", "2024-03-31"), 53000);
  EXPECT_EQ(account_balance("Cash", "2024-03-31"), 5500);
  // The April gift moves Missions and Checking only after March.
  EXPECT_EQ(fund_balance("Missions", "2024-04-01"), 30900);
  EXPECT_EQ(account_balance("Checking", "2024-04-01"), 156400);

  // The report: March donations to conference funds only, by current scope;
  // Missions 25000 + 5000, Youth 8000 + 2000 by id and 500 by name.
  json report = ok_as(viewer_, "get_conference_report", {{"year", 2024}, {"month", 3}});
  EXPECT_EQ(report["year"], 2024);
  EXPECT_EQ(report["month"], 3);
  EXPECT_EQ(report["totalCents"], 40500);
  ASSERT_EQ(report["byFund"].size(), 3u);
  const std::int64_t missions = count("SELECT id FROM funds WHERE name = 'Missions'");
  const std::int64_t youth = count("SELECT id FROM funds WHERE name = 'Youth'");
  EXPECT_EQ(report["byFund"][0],
            json({{"id", missions}, {"name", "Missions"}, {"totalCents", 30000}}));
  // The two Youth lines (by id, by name) may come in either order.
  json youth_lines = {report["byFund"][1], report["byFund"][2]};
  if (youth_lines[0]["id"].is_null()) std::swap(youth_lines[0], youth_lines[1]);
  EXPECT_EQ(youth_lines[0], json({{"id", youth}, {"name", "Youth"}, {"totalCents", 10000}}));
  EXPECT_EQ(youth_lines[1], json({{"id", nullptr}, {"name", "Youth"}, {"totalCents", 500}}));
  EXPECT_EQ(report["summary"], "For 03/2024, conference-designated funds total $405.00.");
  // Key order of the answer is the declared one.
  CommandAnswer raw = call("get_conference_report", {{"year", 2024}, {"month", 3}}, viewer_);
  EXPECT_EQ(raw.json.rfind("{\"year\":2024,\"month\":3,\"totalCents\":40500,\"byFund\":[", 0), 0u)
      << raw.json;

  // Seven changes, seven audit rows, seven journal lines, a sound chain.
  EXPECT_EQ(audit_rows().size(), 7u);
  expect_audit_trail_sound();
}

}  // namespace
}  // namespace pennaroy::testing
