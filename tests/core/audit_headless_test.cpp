// The audit trail as the program writes it: audited commands driven through
// the headless host, then the journal file verified by the independent
// reading of the chain and by the integrity command.
#include <string>

#include <gtest/gtest.h>

#include "audit_test_support.h"
#include "headless_process.h"

namespace pennaroy {
namespace {

using namespace audit_test;
using nlohmann::json;
using pennaroy::testing::HeadlessProcess;
using pennaroy::testing::ok;

TEST(AuditHeadlessTest, AJournalWrittenByTheProgramVerifiesIndependently) {
  TempDir xdg;
  const fs::path data = xdg.path() / "org.pennaroy.bookkeeping";
  const std::string awkward = "Iglesia \"Ñandú\" \\ 日本 \t\x01 😀";
  json users;
  {
    HeadlessProcess app(xdg.path());
    ok(app.call(
        "accept_legal_terms",
        {{"input",
          {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}}));
    json profile = {{"churchName", "Grace Chapel"},
                    {"address", "1 Elm St"},
                    {"city", "Salem"},
                    {"state", "OR"},
                    {"zipCode", "97301"},
                    {"phone", ""},
                    {"email", ""},
                    {"defaultLanguage", "English"},
                    {"dateFormat", "Auto"},
                    {"logoPath", ""}};
    json setup = profile;
    setup.update({{"fullName", "Ruth Admin"}, {"username", "ruth"}, {"password", "s3cret-pass"}});
    json snapshot = ok(app.call("create_initial_setup", {{"input", setup}}));
    std::string token = snapshot["sessionToken"];

    ok(app.call("create_user", {{"sessionToken", token},
                                {"input",
                                 {{"fullName", awkward},
                                  {"username", "tomás"},
                                  {"password", "another-pass"},
                                  {"role", "Treasurer"}}}}));
    profile["churchName"] = awkward;
    profile["address"] = "line one\nline two";
    ok(app.call("update_church_profile", {{"sessionToken", token}, {"input", profile}}));
    ok(app.call("save_text_file", {{"sessionToken", token},
                                   {"path", (xdg.path() / "audit.csv").string()},
                                   {"contents", "a,b\n"},
                                   {"auditAction", "export"},
                                   {"auditEntityType", "audit_log"},
                                   {"auditSummary", "Audit log CSV exported"}}));

    json check = ok(app.call("verify_audit_journal_integrity", {{"sessionToken", token}}));
    EXPECT_EQ(check["isValid"], true) << check.dump();
    EXPECT_EQ(check["totalEntries"], 3);
    EXPECT_EQ(check["problems"], json::array());
    users = ok(app.call("list_audit_logs", {{"sessionToken", token}}));
  }

  auto lines = expect_sound_journal(data / ".audit-journal");
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(users.size(), 3u);
  // The log is newest first, the journal oldest first; the same changes.
  for (std::size_t i = 0; i < 3; ++i) {
    const json& row = users[2 - i];
    EXPECT_EQ(lines[i]["action"], row["action"]);
    EXPECT_EQ(lines[i]["entityType"], row["entityType"]);
    EXPECT_EQ(lines[i]["entityId"], row["entityId"]);
    EXPECT_EQ(lines[i]["summary"], row["summary"]);
  }
  EXPECT_EQ(lines[0]["summary"], "User created: tomás (Treasurer)");
  EXPECT_NE(lines[0]["afterJson"].get<std::string>().find("\"fullName\":" + quote(awkward)),
            std::string::npos)
      << lines[0]["afterJson"];
  EXPECT_EQ(lines[1]["afterJson"], users[1]["afterJson"]);
  EXPECT_EQ(lines[2]["entityType"], "audit_log");
  EXPECT_EQ(file_mode(data / ".audit-journal"), 0700u);
  EXPECT_EQ(file_mode(data / ".audit-journal" / "audit-journal.jsonl"), 0600u);
  EXPECT_EQ(file_mode(data / ".audit-journal" / "journal-state.json"), 0600u);
}

}  // namespace
}  // namespace pennaroy
