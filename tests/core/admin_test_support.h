/*
 * Sets up, for the admin command tests, a church configured through the real initial setup, with
 * its Admin signed in. SetUp runs AccessFixture's SetUp first, because state() is used only after
 * it. It then installs a manual clock, accepts the terms and runs create_initial_setup, keeping
 * the session token and recovery key from its JSON answer. The helpers then read audit_logs and
 * the journal outbox in id order, check that the journal file matches the outbox, and can make
 * every later audit insert fail. FakeApp stands in for the application handle: it answers the
 * test's data folder or a chosen error, and it records exit codes instead of leaving.
 */
#pragma once
// Fixture of the user, password, profile and export tests: a configured
// church with a signed-in Admin, on a real database and journal folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "access/sessions.h"
#include "access/state.h"
#include "access_test_support.h"
#include "admin/login.h"
#include "admin/setup.h"
#include "audit/audit_log.h"
#include "audit/journal.h"

namespace pennaroy::testing {

// The application as the commands see it, with the data folder of the test.
class FakeApp : public AppHandle {
 public:
  explicit FakeApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Once fail_with has set a non-empty text, every call answers that failure instead of the
  // folder.
  Result<std::filesystem::path> app_data_dir() const override {
    if (!error_.empty()) return fail(error_);
    return dir_;
  }
  // Records the status so tests can check exits without the process ending.
  void exit(int status) override { exits.push_back(status); }
  void fail_with(std::string text) { error_ = std::move(text); }
  std::vector<int> exits;

 private:
  std::filesystem::path dir_;
  std::string error_;
};

// Mirrors one outbox row. exported is true once exported_at is set.
struct OutboxRow {
  std::string action, entity_type;
  std::int64_t entity_id = 0;
  std::string summary, before_json, after_json;
  bool exported = false;
};

struct AuditRowText {
  std::string action, entity_type;
  std::int64_t entity_id = 0;
  std::string summary, before_json, after_json;
};

class AdminFixture : public AccessFixture {
 protected:
  static constexpr const char* kAdminPassword = "admin-pass-1";

  // The setup command answers JSON text. A failed setup stops SetUp here through ASSERT, before
  // the answer is parsed.
  void SetUp() override {
    AccessFixture::SetUp();
    // clock_ is a ManualClock that the tests move forward by hand with advance.
    clock_ = std::make_unique<ManualClock>();
    accept_terms();
    auto snapshot = create_initial_setup(setup_input("admin", kAdminPassword), state().db,
                                         state().sessions, state().journal);
    ASSERT_TRUE(snapshot) << snapshot.error();
    auto answer = nlohmann::json::parse(*snapshot);
    admin_token_ = answer.at("sessionToken").get<std::string>();
    recovery_key_ = answer.at("recoveryKey").get<std::string>();
  }

  void TearDown() override { clock_.reset(); }

  std::filesystem::path journal_dir() const { return dir_.path() / ".audit-journal"; }

  // Runs the real login with the shared session and attempt state, then extracts the token from
  // its answer.
  Result<std::string> sign_in(const std::string& username, const std::string& password) {
    return session_token_of(login(LoginInput{username, password}, state().db, state().sessions,
                                  state().auth_attempts, state().journal));
  }

  // A user made directly in the database and signed in.
  std::string user_with_session(const std::string& username, const std::string& role) {
    add_user(username, "password-" + username, role);
    auto token = sign_in(username, "password-" + username);
    EXPECT_TRUE(token) << token.error();
    return token.value_or("");
  }

  bool session_alive(const std::string& token) {
    // A session is alive while its token still resolves to a session.
    return session_from_token(token, state().sessions).has_value();
  }

  std::int64_t user_id(const std::string& username) {
    // Reuses count, which reads one integer from the query, to read this user's id.
    return count("SELECT id FROM users WHERE username = '" + username + "'");
  }

  std::vector<AuditRowText> audit_rows() {
    std::vector<AuditRowText> out;
    auto conn = state().db.lock();
    EXPECT_TRUE(conn);
    auto stmt = (*conn)->prepare(
        "SELECT action, entity_type, entity_id, summary, before_json, after_json FROM audit_logs "
        "ORDER BY id");
    EXPECT_TRUE(stmt);
    // step answers true while a row is available. Columns are read by index in SELECT order.
    while (*stmt->step()) {
      out.push_back({*stmt->col_text(0), *stmt->col_text(1), *stmt->col_i64(2), *stmt->col_text(3),
                     *stmt->col_text(4), *stmt->col_text(5)});
    }
    return out;
  }

  std::vector<OutboxRow> outbox_rows() {
    std::vector<OutboxRow> out;
    auto conn = state().db.lock();
    EXPECT_TRUE(conn);
    auto stmt = (*conn)->prepare(
        "SELECT action, entity_type, entity_id, summary, before_json, after_json, "
        "exported_at IS NOT NULL FROM audit_journal_outbox ORDER BY id");
    EXPECT_TRUE(stmt);
    while (*stmt->step()) {
      out.push_back({*stmt->col_text(0), *stmt->col_text(1), *stmt->col_i64(2), *stmt->col_text(3),
                     *stmt->col_text(4), *stmt->col_text(5), *stmt->col_i64(6) == 1});
    }
    return out;
  }

  // Counts the non-empty lines of the journal file, one per written event.
  std::size_t journal_line_count() {
    std::ifstream in(journal_dir() / kJournalFileName);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.empty() ? 0 : 1;
    return n;
  }

  // Every committed event was written, and the chain and state file agree.
  void expect_journal_sound() {
    // No event may be left unexported, and the number of journal lines must equal the number of
    // outbox rows. The integrity check then runs under the journal lock, and each problem is
    // reported as its own failure.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 0);
    EXPECT_EQ(journal_line_count(),
              static_cast<std::size_t>(count("SELECT COUNT(*) FROM audit_journal_outbox")));
    auto journal = state().journal.lock();
    ASSERT_TRUE(journal);
    auto check = check_audit_journal_integrity(**journal);
    ASSERT_TRUE(check) << check.error();
    EXPECT_TRUE(check->is_valid);
    for (const auto& p : check->problems) ADD_FAILURE() << "journal problem: " << p;
  }

  // Makes every later audit_logs insert fail, so audited changes roll back.
  void refuse_audit_rows() {
    // The trigger aborts the insert with the text "audit row refused", which the tests expect as
    // the command error.
    exec(
        "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_logs "
        "BEGIN SELECT RAISE(ABORT, 'audit row refused'); END;");
  }

  std::unique_ptr<ManualClock> clock_;
  std::string admin_token_;
  std::string recovery_key_;
};

}  // namespace pennaroy::testing
