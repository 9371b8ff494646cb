// The payment commands through the headless host, as the front end calls
// them: a small month of spending, a remittance batch and its void, the
// report, and a journal that the program's check and an independent reading
// both find sound.
#include <gtest/gtest.h>

#include "audit_test_support.h"
#include "headless_process.h"

namespace pennaroy {
namespace {

using namespace audit_test;
using nlohmann::json;
using pennaroy::testing::err;
using pennaroy::testing::HeadlessProcess;
using pennaroy::testing::ok;

// Drives a host process in a temporary directory: accept the terms, run the first setup for a
// session token, write master rows straight to its database, then call the nine payment commands
// with that token.
TEST(PaymentsHeadlessTest, TheNineCommandsAnswerThroughTheHost) {
  // The host gets the temporary directory as its base, and its data folder is created beneath it.
  TempDir xdg;
  // The same data folder is opened directly below for the database and the audit journal.
  const fs::path data = xdg.path() / "org.pennaroy.bookkeeping";
  HeadlessProcess app(xdg.path());
  // These first two calls carry no session token, and setup returns the one every later call uses.
  ok(app.call("accept_legal_terms",
              {{"input",
                {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}}));
  json setup = {{"churchName", "Grace Chapel"},
                {"address", ""},
                {"city", ""},
                {"state", ""},
                {"zipCode", ""},
                {"phone", ""},
                {"email", ""},
                {"defaultLanguage", "English"},
                {"dateFormat", "Auto"},
                {"logoPath", ""},
                {"fullName", "Ruth Admin"},
                {"username", "ruth"},
                {"password", "s3cret-pass"}};
  // The token is read from setup's answer and reused by every call below.
  const std::string token =
      ok(app.call("create_initial_setup", {{"input", setup}}))["sessionToken"];

  {  // Master rows and two gifts, written beside the idle host.
    // The block ends db's lifetime before the host is called again.
    Db db = open_migrated(data / "brackwold.sqlite3");
    // In the empty tables General gets id 1 and Missions, the conference fund, id 2; the donation
    // rows refer to those ids. The gifts leave General at 200.00, Missions at 90.00 and Checking
    // at 10.00 + 290.00 = 300.00.
    ASSERT_TRUE(db.exec(
        "INSERT INTO funds (name, fund_scope) VALUES ('General', 'local'), ('Missions', "
        "'conference');"
        "INSERT INTO accounts (name, opening_balance_cents) VALUES ('Checking', 1000), ('Cash', 0);"
        "INSERT INTO donors (name) VALUES ('Rosa');"
        "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, account_id, "
        "amount_cents) "
        "VALUES ('2024-03-03', 1, 'General', 1, 'Checking', 1, 20000),"
        "       ('2024-03-03', 1, 'Missions', 2, 'Checking', 1, 9000);"));
  }
  // Wraps each input as "input" and adds the session token.
  auto call = [&](const char* cmd, json input) {
    return app.call(cmd, {{"input", std::move(input)}, {"sessionToken", token}});
  };

  json expenses = ok(call("create_expense", {{"date", "2024-03-05"},
                                             {"payee", "Power"},
                                             {"fund", "General"},
                                             {"account", "Checking"},
                                             {"amountCents", 5000},
                                             {"category", ""},
                                             {"reference", ""},
                                             {"notes", ""}}));
  const std::int64_t expense_id = expenses[0]["id"];
  // 150.00 passes only because the expense's own stored 50.00 is left out of General's 200.00.
  ok(call("update_expense", {{"id", expense_id},
                             {"date", "2024-03-05"},
                             {"payee", "Power Co"},
                             {"fund", "General"},
                             {"account", "Checking"},
                             {"amountCents", 15000},
                             {"category", ""},
                             {"reference", ""},
                             {"notes", ""}}));
  // The void returns the 150.00 to General and Checking.
  ok(call("void_expense", {{"id", expense_id}, {"reason", "paid by card"}}));
  // The transfer is edited from 10.00 to 15.00, so Missions holds 90.00 + 15.00 = 105.00.
  json transfers = ok(call("create_internal_transfer", {{"date", "2024-03-06"},
                                                        {"fromFund", "General"},
                                                        {"toFund", "Missions"},
                                                        {"fromAccount", "Checking"},
                                                        {"toAccount", "Cash"},
                                                        {"amountCents", 1000},
                                                        {"reference", ""},
                                                        {"notes", ""}}));
  ok(call("update_internal_transfer", {{"id", transfers[0]["id"]},
                                       {"date", "2024-03-06"},
                                       {"fromFund", "General"},
                                       {"toFund", "Missions"},
                                       {"fromAccount", "Checking"},
                                       {"toAccount", "Cash"},
                                       {"amountCents", 1500},
                                       {"reference", ""},
                                       {"notes", ""}}));
  // A single remittance of 5.00 leaves Missions at 100.00.
  ok(call("create_conference_remittance", {{"date", "2024-03-20"},
                                           {"fund", "Missions"},
                                           {"account", "Checking"},
                                           {"amountCents", 500},
                                           {"recipient", "Conf"},
                                           {"reference", ""},
                                           {"notes", ""}}));
  // The second element of the answer is the list of batches; its first entry is this 40.00 batch.
  json lists = ok(call(
      "create_conference_remittance_batch",
      {{"date", "2024-03-25"},
       {"account", "Checking"},
       {"recipient", "Conf"},
       {"reference", ""},
       {"notes", ""},
       {"lines", json::array({{{"fund", "Missions"}, {"amountCents", 4000}, {"notes", ""}}})}}));
  // Voiding the batch returns its 40.00 to Missions.
  ok(call("void_conference_remittance_batch", {{"id", lists[1][0]["id"]}, {"reason", "resent"}}));
  // Available $100.00 = 9000 + 1500 - 500 cents, which shows the edited transfer counted, the
  // remittance counted and the voided batch did not. One cent more is refused.
  EXPECT_EQ(
      err(call("create_conference_remittance_batch",
               {{"date", "2024-03-25"},
                {"account", "Checking"},
                {"recipient", "Conf"},
                {"reference", ""},
                {"notes", ""},
                {"lines",
                 json::array({{{"fund", "Missions"}, {"amountCents", 10001}, {"notes", ""}}})}})),
      "Insufficient fund balance for Missions. Available: $100.00. Requested: $100.01.");

  // Only March donations to conference funds count: Missions' 90.00. General is local, and
  // transfers and remittances are not donations.
  json report = ok(call("get_conference_report", {{"year", 2024}, {"month", 3}}));
  EXPECT_EQ(
      report,
      json({{"year", 2024},
            {"month", 3},
            {"totalCents", 9000},
            {"byFund", json::array({{{"id", 2}, {"name", "Missions"}, {"totalCents", 9000}}})},
            {"summary", "For 03/2024, conference-designated funds total $90.00."}}));

  // Eight entries match the eight writing payment commands: three on the expense, two on the
  // transfer, the remittance, the batch and its void. The refused batch adds none.
  json check = ok(app.call("verify_audit_journal_integrity", {{"sessionToken", token}}));
  EXPECT_EQ(check["isValid"], true) << check.dump();
  EXPECT_EQ(check["totalEntries"], 8);
  // The journal file is also read and checked outside the host; its last line is the batch void.
  auto journal = expect_sound_journal(data / ".audit-journal");
  ASSERT_EQ(journal.size(), 8u);
  EXPECT_EQ(journal[7]["entityType"], "conference_remittance_batch");
  EXPECT_EQ(journal[7]["action"], "void");
}

}  // namespace
}  // namespace pennaroy
