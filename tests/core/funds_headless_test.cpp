// Funds and accounts end to end through the headless host, as the Funds and
// Accounts pages drive them: a Treasurer's changes, a Viewer refused, and
// a journal that verifies afterwards.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "access_test_support.h"
#include "headless_process.h"

using namespace pennaroy::testing;
using nlohmann::json;

namespace {

// The calls share one host and one database, so each step relies on what earlier ones left: the
// admin token from setup, the Viewer's login, and fund ids 1 and 2.
TEST(FundsHeadless, FundsAndAccountsThroughTheHost) {
  TempDir home;
  HeadlessProcess host(home.path());
  // ok() fails the test if the answer lacks an "ok" member; only that is checked here.
  ok(host.call(
      "accept_legal_terms",
      {{"input",
        {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}}));
  json setup = ok(host.call("create_initial_setup", {{"input",
                                                      {{"churchName", "Brackwold Chapel"},
                                                       {"address", "1 Chapel Lane"},
                                                       {"city", "Brackwold"},
                                                       {"state", "OR"},
                                                       {"zipCode", "97000"},
                                                       {"phone", ""},
                                                       {"email", ""},
                                                       {"defaultLanguage", "English"},
                                                       {"dateFormat", "Auto"},
                                                       {"logoPath", ""},
                                                       {"fullName", "Ana Ruiz"},
                                                       {"username", "ana"},
                                                       {"password", "admin-pass-1"}}}}));
  // The setup answer carries a session token for the first user; later calls pass it as
  // "sessionToken" to act as that user.
  const std::string admin = setup["sessionToken"];
  ok(host.call("create_user", {{"input",
                                {{"fullName", "Vic Lowe"},
                                 {"username", "vic"},
                                 {"password", "viewer-pass"},
                                 {"role", "Viewer"}}},
                               {"sessionToken", admin}}));
  // A second token, used below for the refused create_account and for list_funds.
  const std::string viewer = ok(host.call(
      "login", {{"input", {{"username", "vic"}, {"password", "viewer-pass"}}}}))["sessionToken"];

  // as places the input under "input" and the token under "sessionToken", the argument shape the
  // host's commands take.
  auto as = [&](const std::string& token, const std::string& cmd, const json& input) {
    return host.call(cmd, {{"input", input}, {"sessionToken", token}});
  };
  // create_fund answers the whole fund list, so after the first creation the list has one entry.
  EXPECT_EQ(ok(as(admin, "create_fund", {{"name", "General"}, {"description", ""}})).size(), 1u);
  // The name is sent as " missions "; the expected list below shows it stored trimmed, with id 2,
  // while General, sent without fundScope, is listed as "local".
  json funds =
      ok(as(admin, "create_fund",
            {{"name", " missions "}, {"description", "abroad"}, {"fundScope", "conference"}}));
  EXPECT_EQ(funds, json::parse(R"([
      {"id":1,"name":"General","description":"","isDefault":false,"fundScope":"local","status":"Active"},
      {"id":2,"name":"missions","description":"abroad","isDefault":false,"fundScope":"conference","status":"Active"}])"));
  // archive_fund also answers the whole list; index 1 holds fund 2, now "Inactive" but still
  // listed.
  json archived = ok(as(admin, "archive_fund", {{"id", 2}}));
  EXPECT_EQ(archived[1]["status"], "Inactive");
  json accounts = ok(as(admin, "create_account",
                        {{"name", "Checking"},
                         {"accountType", "Checking"},
                         {"openingBalanceCents", 125000},
                         {"description", ""}}));
  // Amounts are whole cents, so 125000 stands for 1,250.00.
  EXPECT_EQ(accounts[0]["openingBalanceCents"], 125000);

  // The Viewer is refused by role before anything is created.
  EXPECT_EQ(err(as(viewer, "create_account",
                   {{"name", "Cash"},
                    {"accountType", "Cash"},
                    {"openingBalanceCents", 0},
                    {"description", ""}})),
            "Permission denied. This action requires Admin or Treasurer role.");
  // Checking is the only account, so archiving it is refused.
  EXPECT_EQ(err(as(admin, "archive_account", {{"id", 1}})),
            "At least one active account is required.");
  // A Viewer may list funds; the list equals the one archive_fund answered, the inactive fund
  // included.
  EXPECT_EQ(ok(host.call("list_funds", {{"sessionToken", viewer}})), archived);

  json check = ok(host.call("verify_audit_journal_integrity", {{"sessionToken", admin}}));
  EXPECT_EQ(check["isValid"], true) << check.dump();
  // The Viewer's creation, then the four fund and account changes.
  EXPECT_EQ(check["totalEntries"], 5);
  // Entries come newest first: the account's creation, then the archive, then the fund's creation.
  json log = ok(host.call("list_audit_logs", {{"sessionToken", admin}}));
  // ASSERT stops the test before the indexing below if fewer than three entries come back.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0]["summary"], "Account created: Checking");
  EXPECT_EQ(log[1]["summary"], "Fund archived: missions");
  EXPECT_EQ(log[2]["summary"], "Fund created: missions");
}

}  // namespace
