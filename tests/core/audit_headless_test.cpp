// The audit trail as the program writes it: audited commands driven through
// the headless host, then the journal file verified by the independent
// reading of the chain and by the integrity command.
#include <regex>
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

const json kTerms = {
    {"input", {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}};

// Accepts the terms, sets up a church with the Admin `admin` and answers the session token.
std::string set_up_church(HeadlessProcess& app, const std::string& church,
                          const std::string& admin) {
  ok(app.call("accept_legal_terms", kTerms));
  json setup = {{"churchName", church},
                {"address", ""},
                {"city", ""},
                {"state", ""},
                {"zipCode", ""},
                {"phone", ""},
                {"email", ""},
                {"defaultLanguage", "English"},
                {"dateFormat", "Auto"},
                {"logoPath", ""},
                {"fullName", "Admin " + admin},
                {"username", admin},
                {"password", "s3cret-pass"}};
  return ok(app.call("create_initial_setup", {{"input", setup}}))["sessionToken"];
}

void add_user(HeadlessProcess& app, const std::string& token, const std::string& name) {
  ok(app.call("create_user", {{"sessionToken", token},
                              {"input",
                               {{"fullName", name},
                                {"username", name},
                                {"password", "another-pass"},
                                {"role", "Viewer"}}}}));
}

// The folders of the data folder whose names start with `prefix`.
std::vector<fs::path> entries_named(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
  }
  return found;
}

// A church whose database is lost (removed, or left as an empty file) while
// its journal stays: the church set up next in that folder starts a journal
// of its own, the earlier journal is kept aside whole with a warning, and a
// restore of the earlier church's backup brings that church's journal back.
TEST(AuditHeadlessTest, ANewChurchNeverContinuesAJournalLeftWithoutItsDatabase) {
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "database emptied" : "database removed");
    TempDir xdg;
    const fs::path data = xdg.path() / "org.pennaroy.bookkeeping";
    const fs::path journal = data / ".audit-journal";
    const fs::path backups = xdg.path() / "backups";
    fs::create_directories(backups);
    std::string backup;
    {
      HeadlessProcess app(xdg.path());
      std::string token = set_up_church(app, "Grace Chapel", "ruth");
      add_user(app, token, "anna");
      add_user(app, token, "boaz");
      backup = ok(app.call("create_local_backup",
                           {{"sessionToken", token}, {"destinationDir", backups.string()}}));
      add_user(app, token, "caleb");
    }
    const std::string old_journal = read_file(journal / "audit-journal.jsonl");
    const std::string old_state = read_file(journal / "journal-state.json");
    const std::size_t old_lines = journal_lines(journal).size();
    ASSERT_GE(old_lines, 3u);
    const std::vector<std::string> backup_lines =
        journal_lines(fs::path(backup) / ".audit-journal");
    ASSERT_GE(backup_lines.size(), 2u);

    fs::remove(data / "brackwold.sqlite3");
    if (emptied) write_file(data / "brackwold.sqlite3", "");

    const fs::path errors = xdg.path() / "stderr.txt";
    {
      HeadlessProcess app(xdg.path(), errors);
      EXPECT_EQ(ok(app.call("is_configured")), false);
      std::string token = set_up_church(app, "New Hope", "noemi");
      add_user(app, token, "dan");
      json check = ok(app.call("verify_audit_journal_integrity", {{"sessionToken", token}}));
      EXPECT_EQ(check["isValid"], true) << check.dump();
      EXPECT_EQ(check["totalEntries"], 1);

      // The new church's chain starts at 1 from the genesis hash.
      auto lines = expect_sound_journal(journal);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0]["summary"].get<std::string>().find("dan") != std::string::npos, true)
          << lines[0];
      EXPECT_EQ(file_mode(journal), 0700u);

      // The earlier journal, whole, under a name with the time in it.
      auto kept = entries_named(data, "audit-journal-kept-");
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_TRUE(std::regex_match(kept[0].filename().string(),
                                   std::regex(R"(audit-journal-kept-\d{8}T\d{6}Z)")))
          << kept[0];
      EXPECT_EQ(read_file(kept[0] / "audit-journal.jsonl"), old_journal);
      EXPECT_EQ(read_file(kept[0] / "journal-state.json"), old_state);

      // One warning line: UTC time, level, target, text naming where it was kept.
      const std::string warned = read_file(errors);
      const std::regex line(
          "(^|\n)\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ WARN app_lib: The data "
          "folder held an audit journal but no church; it was kept aside as " +
          kept[0].string() + " and the new church's journal starts afresh\n");
      EXPECT_TRUE(std::regex_search(warned, line)) << warned;

      // The earlier church's backup brings its own journal back, and the
      // kept copy stays where it was.
      EXPECT_EQ(
          ok(app.call("restore_local_backup", {{"sessionToken", token}, {"backupDir", backup}})),
          "Backup restored. Please log in again.");
      auto restored = journal_lines(journal);
      ASSERT_GT(restored.size(), backup_lines.size());
      EXPECT_TRUE(std::equal(backup_lines.begin(), backup_lines.end(), restored.begin()));
      expect_sound_journal(journal);
      EXPECT_EQ(entries_named(data, "audit-journal-kept-"), kept);
      json again =
          ok(app.call("login", {{"input", {{"username", "ruth"}, {"password", "s3cret-pass"}}}}));
      json after =
          ok(app.call("verify_audit_journal_integrity", {{"sessionToken", again["sessionToken"]}}));
      EXPECT_EQ(after["isValid"], true) << after.dump();
    }
  }
}

}  // namespace
}  // namespace pennaroy
