// End to end through the headless host: setup, a new user, their sign-in,
// password change and sign-out, an audited export, and the journal check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "access_test_support.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One headless host with a private data folder, spoken to line by line.
class HeadlessHost {
 public:
  explicit HeadlessHost(const fs::path& data_home) {
    signal(SIGPIPE, SIG_IGN);  // a host that died shows as a failed call, not a killed test
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      setenv("XDG_DATA_HOME", data_home.c_str(), 1);
      execl(PENNAROY_HEADLESS_BIN, PENNAROY_HEADLESS_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
  }
  ~HeadlessHost() {
    if (in_ != nullptr) fclose(in_);
    if (out_ != nullptr) fclose(out_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Sends one command and answers the host's reply line, parsed.
  json call(const std::string& cmd, const json& args = json::object()) {
    std::string line = json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
    fputs(line.c_str(), in_);
    fflush(in_);
    return read_reply();
  }

  json read_reply() {
    std::string reply;
    int c;
    while ((c = fgetc(out_)) != EOF && c != '\n') reply.push_back(static_cast<char>(c));
    if (reply.empty()) return json();
    return json::parse(reply);
  }

  // Waits for the process and answers its exit status (-1 if it did not exit normally).
  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

std::string ok_text(const json& reply) {
  EXPECT_TRUE(reply.contains("ok")) << reply.dump();
  return reply.contains("ok") && reply["ok"].is_string() ? reply["ok"].get<std::string>() : "";
}

std::string error_text(const json& reply) {
  EXPECT_TRUE(reply.contains("error")) << reply.dump();
  return reply.value("error", "");
}

TEST(HeadlessFlow, SetupCreateUserSignInChangePasswordSignOut) {
  pennaroy::testing::TempDir home;
  HeadlessHost host(home.path());

  ASSERT_EQ(host.call("accept_legal_terms",
                      {{"input", {{"termsVersion", "2026-05-22.1"}, {"language", "English"},
                                  {"accepted", true}}}}),
            json({{"ok", true}}));
  json setup = host.call(
      "create_initial_setup",
      {{"input",
        {{"churchName", "Brackwold Chapel"}, {"address", "1 Chapel Lane"}, {"city", "Brackwold"},
         {"state", "OR"}, {"zipCode", "97000"}, {"phone", ""}, {"email", ""},
         {"defaultLanguage", "English"}, {"dateFormat", "Auto"}, {"logoPath", ""},
         {"fullName", "Ana Ruiz"}, {"username", "ana"}, {"password", "admin-pass-1"}}}});
  ASSERT_TRUE(setup.contains("ok")) << setup.dump();
  std::string admin = setup["ok"]["sessionToken"];

  json users = host.call("create_user", {{"input",
                                          {{"fullName", "Bea Cruz"},
                                           {"username", "bea"},
                                           {"password", "first-pass"},
                                           {"role", "Treasurer"}}},
                                         {"sessionToken", admin}});
  ASSERT_TRUE(users.contains("ok")) << users.dump();
  ASSERT_EQ(users["ok"].size(), 2u);

  json login = host.call("login", {{"input", {{"username", "bea"}, {"password", "first-pass"}}}});
  ASSERT_TRUE(login.contains("ok")) << login.dump();
  std::string bea = login["ok"]["sessionToken"];
  EXPECT_EQ(login["ok"]["user"]["role"], "Treasurer");

  // A Treasurer is no Admin.
  EXPECT_EQ(error_text(host.call("rotate_password_recovery_key", {{"sessionToken", bea}})),
            "Permission denied. This action requires Admin role.");
  EXPECT_EQ(ok_text(host.call("change_password",
                              {{"input",
                                {{"username", "bea"},
                                 {"currentPassword", "first-pass"},
                                 {"newPassword", "second-pass"}}},
                               {"sessionToken", bea}})),
            "Password changed successfully.");
  EXPECT_EQ(host.call("logout", {{"sessionToken", bea}}), json({{"ok", nullptr}}));
  EXPECT_EQ(error_text(host.call("get_storage_locations", {{"sessionToken", bea}})),
            "Session expired. Please sign in again.");

  EXPECT_EQ(error_text(host.call(
                "login", {{"input", {{"username", "bea"}, {"password", "first-pass"}}}})),
            "Invalid username or password.");
  json again =
      host.call("login", {{"input", {{"username", "bea"}, {"password", "second-pass"}}}});
  ASSERT_TRUE(again.contains("ok")) << again.dump();
  std::string bea2 = again["ok"]["sessionToken"];

  // An export with its audit row, by a Treasurer.
  fs::path csv = home.path() / "audit.csv";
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
  EXPECT_EQ(where["ok"]["databasePath"], (data / "brackwold.sqlite3").string());

  // The admin demotes Bea: her session ends.
  std::int64_t bea_id = 0;
  for (const auto& u : users["ok"])
    if (u["username"] == "bea") bea_id = u["id"];
  json demoted = host.call("update_user", {{"input", {{"id", bea_id}, {"fullName", "Bea Cruz"},
                                                      {"role", "Viewer"}}},
                                           {"sessionToken", admin}});
  ASSERT_TRUE(demoted.contains("ok")) << demoted.dump();
  EXPECT_EQ(error_text(host.call("get_storage_locations", {{"sessionToken", bea2}})),
            "Session expired. Please sign in again.");

  json audit = host.call("list_audit_logs", {{"sessionToken", admin}});
  ASSERT_TRUE(audit.contains("ok")) << audit.dump();
  EXPECT_EQ(audit["ok"].size(), 4u);  // create, password change, export, update
  json check = host.call("verify_audit_journal_integrity", {{"sessionToken", admin}});
  ASSERT_TRUE(check.contains("ok")) << check.dump();
  EXPECT_EQ(check["ok"]["isValid"], true) << check.dump();
  EXPECT_EQ(check["ok"]["totalEntries"], 4);

  // The headless host has no window to print; quitting ends it with status 0.
  EXPECT_FALSE(error_text(host.call("print_current_window")).empty());
  host.call("quit_app");
  EXPECT_EQ(host.wait_exit(), 0);
}

}  // namespace
