// The audit trail as the program writes it: audited commands driven through
// the headless host, then the journal file verified by the independent
// reading of the chain and by the integrity command.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "audit_test_support.h"

namespace pennaroy {
namespace {

using namespace audit_test;
using nlohmann::json;

// One pennaroy-headless with its own data home.
class Host {
 public:
  explicit Host(const fs::path& xdg) {
    std::signal(SIGPIPE, SIG_IGN);
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
      ::execl(PENNAROY_HEADLESS_BIN, PENNAROY_HEADLESS_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = ::fdopen(to_child[1], "w");
    out_ = ::fdopen(from_child[0], "r");
  }
  ~Host() {
    std::fclose(in_);
    std::fclose(out_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  json call(const std::string& cmd, const json& args = json::object()) {
    std::string line = json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
    std::fputs(line.c_str(), in_);
    std::fflush(in_);
    std::string answer;
    int c;
    while ((c = std::fgetc(out_)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
    if (answer.empty()) throw std::runtime_error("no answer to " + cmd);
    return json::parse(answer);
  }
  json ok(const std::string& cmd, const json& args) {
    json answer = call(cmd, args);
    EXPECT_TRUE(answer.contains("ok")) << cmd << ": " << answer.dump();
    return answer.value("ok", json());
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

TEST(AuditHeadlessTest, AJournalWrittenByTheProgramVerifiesIndependently) {
  TempDir xdg;
  const fs::path data = xdg.path() / "org.pennaroy.bookkeeping";
  const std::string awkward = "Iglesia \"Ñandú\" \\ 日本 \t\x01 😀";
  json users;
  {
    Host app(xdg.path());
    app.ok("accept_legal_terms", {{"input",
                                   {{"termsVersion", "2026-05-22.1"},
                                    {"language", "English"},
                                    {"accepted", true}}}});
    json profile = {{"churchName", "Grace Chapel"}, {"address", "1 Elm St"}, {"city", "Salem"},
                    {"state", "OR"},  {"zipCode", "97301"}, {"phone", ""},
                    {"email", ""},    {"defaultLanguage", "English"}, {"dateFormat", "Auto"},
                    {"logoPath", ""}};
    json setup = profile;
    setup.update({{"fullName", "Ruth Admin"}, {"username", "ruth"}, {"password", "s3cret-pass"}});
    json snapshot = app.ok("create_initial_setup", {{"input", setup}});
    std::string token = snapshot["sessionToken"];

    app.ok("create_user", {{"sessionToken", token},
                           {"input",
                            {{"fullName", awkward},
                             {"username", "tomás"},
                             {"password", "another-pass"},
                             {"role", "Treasurer"}}}});
    profile["churchName"] = awkward;
    profile["address"] = "line one\nline two";
    app.ok("update_church_profile", {{"sessionToken", token}, {"input", profile}});
    app.ok("save_text_file", {{"sessionToken", token},
                              {"path", (xdg.path() / "audit.csv").string()},
                              {"contents", "a,b\n"},
                              {"auditAction", "export"},
                              {"auditEntityType", "audit_log"},
                              {"auditSummary", "Audit log CSV exported"}});

    json check = app.ok("verify_audit_journal_integrity", {{"sessionToken", token}});
    EXPECT_EQ(check["isValid"], true) << check.dump();
    EXPECT_EQ(check["totalEntries"], 3);
    EXPECT_EQ(check["problems"], json::array());
    users = app.ok("list_audit_logs", {{"sessionToken", token}});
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
