// End to end through the headless host: setup, a new user, their sign-in,
// password change and sign-out, an audited export, and the journal check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "access_test_support.h"
#include "headless_process.h"

using namespace pennaroy::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Drives one headless process by command name, passing each input and session token as JSON. Order
// matters: the terms come before setup, setup's Admin token authorises create_user, and each token
// works only while its session lives.
TEST(HeadlessFlow, SetupCreateUserSignInChangePasswordSignOut) {
  TempDir home;
  HeadlessProcess host(home.path());

  // This terms version must match the built-in one, or setup would be refused for unaccepted
  // terms.
  ASSERT_EQ(
      host.call(
          "accept_legal_terms",
          {{"input",
            {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}}),
      json({{"ok", true}}));
  json setup = host.call("create_initial_setup", {{"input",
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
                                                    {"password", "admin-pass-1"}}}});
  ASSERT_TRUE(setup.contains("ok")) << setup.dump();
  // The first Admin's token, used below for every admin-only command.
  std::string admin = setup["ok"]["sessionToken"];

  json users = host.call("create_user", {{"input",
                                          {{"fullName", "Bea Cruz"},
                                           {"username", "bea"},
                                           {"password", "first-pass"},
                                           {"role", "Treasurer"}}},
                                         {"sessionToken", admin}});
  ASSERT_TRUE(users.contains("ok")) << users.dump();
  // create_user answers the whole user list, so two entries means the Admin plus Bea.
  ASSERT_EQ(users["ok"].size(), 2u);

  json login = host.call("login", {{"input", {{"username", "bea"}, {"password", "first-pass"}}}});
  ASSERT_TRUE(login.contains("ok")) << login.dump();
  std::string bea = login["ok"]["sessionToken"];
  EXPECT_EQ(login["ok"]["user"]["role"], "Treasurer");

  // A Treasurer is no Admin.
  EXPECT_EQ(err(host.call("rotate_password_recovery_key", {{"sessionToken", bea}})),
            "Permission denied. This action requires Admin role.");
  EXPECT_EQ(ok(host.call("change_password", {{"input",
                                              {{"username", "bea"},
                                               {"currentPassword", "first-pass"},
                                               {"newPassword", "second-pass"}}},
                                             {"sessionToken", bea}})),
            "Password changed successfully.");
  // Logout answers ok with null, and the token then fails even for a command any signed-in user
  // may run.
  EXPECT_EQ(host.call("logout", {{"sessionToken", bea}}), json({{"ok", nullptr}}));
  EXPECT_EQ(err(host.call("get_storage_locations", {{"sessionToken", bea}})),
            "Session expired. Please sign in again.");

  // After the change, the old password gets the generic sign-in refusal.
  EXPECT_EQ(err(host.call("login", {{"input", {{"username", "bea"}, {"password", "first-pass"}}}})),
            "Invalid username or password.");
  json again = host.call("login", {{"input", {{"username", "bea"}, {"password", "second-pass"}}}});
  ASSERT_TRUE(again.contains("ok")) << again.dump();
  std::string bea2 = again["ok"]["sessionToken"];

  // An export with its audit row, by a Treasurer.
  fs::path csv = home.path() / "audit.csv";
  // The audit fields travel with the save, so the export leaves an audit row by a Treasurer.
  EXPECT_EQ(host.call("save_text_file", {{"path", csv.string()},
                                         {"contents", "id\n1\n"},
                                         {"sessionToken", bea2},
                                         {"auditAction", "export"},
                                         {"auditEntityType", "audit_log"},
                                         {"auditEntityId", 0},
                                         {"auditSummary", "Audit log CSV exported"}}),
            json({{"ok", nullptr}}));
  EXPECT_TRUE(fs::exists(csv));
  json where = host.call("get_storage_locations", {{"sessionToken", bea2}});
  ASSERT_TRUE(where.contains("ok")) << where.dump();
  fs::path data = home.path() / "org.pennaroy.bookkeeping";
  // The database file sits in a fixed folder under the home directory handed to the process.
  EXPECT_EQ(where["ok"]["databasePath"], (data / "brackwold.sqlite3").string());

  // The admin demotes Bea: her session ends.
  std::int64_t bea_id = 0;
  // Bea's id comes from the list that create_user answered.
  for (const auto& u : users["ok"])
    if (u["username"] == "bea") bea_id = u["id"];
  // Changing her role ends her open session, so her second token is refused just like a signed-out
  // one.
  json demoted = host.call(
      "update_user", {{"input", {{"id", bea_id}, {"fullName", "Bea Cruz"}, {"role", "Viewer"}}},
                      {"sessionToken", admin}});
  ASSERT_TRUE(demoted.contains("ok")) << demoted.dump();
  EXPECT_EQ(err(host.call("get_storage_locations", {{"sessionToken", bea2}})),
            "Session expired. Please sign in again.");

  json audit = host.call("list_audit_logs", {{"sessionToken", admin}});
  ASSERT_TRUE(audit.contains("ok")) << audit.dump();
  // Setup, the sign-ins and logout add no rows here; only the four listed actions are audited.
  EXPECT_EQ(audit["ok"].size(), 4u);  // create, password change, export, update
  // The journal check must agree with that count and report the chain valid.
  json check = host.call("verify_audit_journal_integrity", {{"sessionToken", admin}});
  ASSERT_TRUE(check.contains("ok")) << check.dump();
  EXPECT_EQ(check["ok"]["isValid"], true) << check.dump();
  EXPECT_EQ(check["ok"]["totalEntries"], 4);

  // The headless host has no window to print; quitting ends it with status 0.
  EXPECT_FALSE(err(host.call("print_current_window")).empty());
  host.call("quit_app");
  // quit_app ends the process, and its exit status must be 0.
  EXPECT_EQ(host.wait_exit(), 0);
}

}  // namespace
