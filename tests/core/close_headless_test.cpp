// The period close commands through pennaroy-headless, as the front end
// sends them: argument binding, answers as JSON, and the journal they leave.
#include <string>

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

// Each command goes through one headless process, and the inner block destroys it before the
// journal on disk is read at the end.
TEST(CloseHeadlessTest, CloseListSummariseReopenAndStatements) {
  TempDir xdg;
  // The journal that expect_sound_journal reads lives in this folder under the XDG root handed to
  // the process.
  const fs::path data = xdg.path() / "org.pennaroy.bookkeeping";
  {
    HeadlessProcess app(xdg.path());
    ok(app.call(
        "accept_legal_terms",
        {{"input",
          {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}}));
    json setup = {{"churchName", "Grace Chapel"},
                  {"address", "1 Elm St"},
                  {"city", "Salem"},
                  {"state", "OR"},
                  {"zipCode", "97301"},
                  {"phone", ""},
                  {"email", ""},
                  {"defaultLanguage", "English"},
                  {"dateFormat", "Auto"},
                  {"logoPath", ""},
                  {"fullName", "Ruth Admin"},
                  {"username", "ruth"},
                  {"password", "s3cret-pass"}};
    // Setup answers with the Admin's session token, and every later call uses it.
    const std::string token =
        ok(app.call("create_initial_setup", {{"input", setup}}))["sessionToken"];
    // Wraps the arguments as `input` and adds the token; the direct app.call uses are for commands
    // without input, or to leave the token out on purpose.
    auto call = [&](const std::string& cmd, const json& input) {
      return app.call(cmd, {{"input", input}, {"sessionToken", token}});
    };

    json closed =
        ok(call("close_month", {{"year", 2024}, {"month", 3}, {"notes", " Reconciled "}}));
    EXPECT_EQ(closed["closeStatus"], "closed");
    // The notes were sent as " Reconciled " and come back trimmed.
    EXPECT_EQ(closed["closeNotes"], "Reconciled");
    // Every total is $0.00 because nothing is recorded in this data folder.
    EXPECT_EQ(closed["boardSummary"],
              "For 03/2024, recorded income totals $0.00, recorded expenses total $0.00, and net "
              "activity is $0.00.");
    EXPECT_EQ(ok(app.call("list_monthly_close_statuses", {{"sessionToken", token}})),
              json::parse(R"([{"year":2024,"month":3,"status":"closed"}])"));
    // The array form of an input record is read too.
    EXPECT_EQ(ok(call("get_monthly_summary", json::array({2024, 3})))["closeStatus"], "closed");
    json year = ok(call("get_annual_summary", {{"year", 2024}}));
    // Eleven months are listed: every month of 2024 except March, the only one closed.
    EXPECT_EQ(year["unclosedMonths"], json::parse("[1,2,4,5,6,7,8,9,10,11,12]"));
    // byMonth is zero-based, so index 2 is March, named "2024-03".
    EXPECT_EQ(year["byMonth"][2], json::parse(R"({"id":null,"name":"2024-03","totalCents":0})"));
    // The refusal lists the open months as two digits each, in order.
    EXPECT_EQ(err(call("close_year", {{"year", 2024}, {"notes", ""}})),
              "Cannot close year because these months are not closed: 01, 02, 04, 05, 06, 07, "
              "08, 09, 10, 11, 12.");
    // Notes of spaces only count as no reason, so the month stays closed.
    EXPECT_EQ(err(call("reopen_month", {{"year", 2024}, {"month", 3}, {"notes", "  "}})),
              "A reason is required to reopen a month.");
    EXPECT_EQ(ok(call("reopen_month",
                      {{"year", 2024}, {"month", 3}, {"notes", "Late gift"}}))["closeStatus"],
              "reopened");
    // With no donations there are no statements; a null donorId is accepted by the binding.
    EXPECT_EQ(ok(call("get_annual_donor_statements",
                      {{"year", 2024}, {"language", "Español"}, {"donorId", nullptr}})),
              json::array());

    // Argument errors of the binding, before the command runs.
    EXPECT_EQ(err(call("close_month", {{"year", 2024}, {"month", 3}})),
              "invalid args `input` for command `close_month`: missing field `notes` (struct "
              "MonthlyCloseInput)");
    // A fractional month is refused by the binding, not by the command's own checks.
    EXPECT_EQ(err(call("get_monthly_summary", {{"year", 2024}, {"month", 2.5}})),
              "invalid args `input` for command `get_monthly_summary`: invalid type: floating "
              "point `2.5`, expected i64 (field `month` of struct MonthlySummaryInput)");
    EXPECT_EQ(err(call("get_annual_donor_statements", {{"year", 2024}, {"language", 1}})),
              "invalid args `input` for command `get_annual_donor_statements`: invalid type: "
              "integer `1`, expected a string (field `language` of struct AnnualStatementsInput)");
    // Without the token the binding fails on `sessionToken` before it reads `input`.
    EXPECT_EQ(err(app.call("close_year", {{"input", {{"year", 2024}, {"notes", ""}}}})),
              "invalid args `sessionToken` for command `close_year`: command close_year missing "
              "required key sessionToken");

    json check = ok(app.call("verify_audit_journal_integrity", {{"sessionToken", token}}));
    EXPECT_EQ(check["isValid"], true) << check.dump();
  }
  // The journal must still verify after the process has ended, checked here from its files.
  auto lines = expect_sound_journal(data / ".audit-journal");
  // Only the close and the successful reopen wrote lines; the refusals, the binding errors and the
  // reads left none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["summary"], "Month closed: 2024-03");
  // The after image has its keys in alphabetical order and keeps the reopen reason as sent.
  EXPECT_EQ(lines[1]["afterJson"],
            R"({"month":3,"reason":"Late gift","status":"reopened","year":2024})");
}

}  // namespace
}  // namespace pennaroy
