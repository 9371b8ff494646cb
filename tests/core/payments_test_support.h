#pragma once
// Fixture of the expense, transfer, remittance and conference report tests:
// a real database and journal folder, sessions of the three roles (made
// directly, so no password is hashed), master rows written by SQL, and
// every command called through the dispatcher as a host calls it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "access/state.h"
#include "audit/audit_log.h"
#include "audit/journal.h"
#include "host/dispatch.h"
#include "live_database.h"
#include "store/db.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace pennaroy::testing {

inline constexpr const char* kClosedMonth =
    "This month is closed. Reopen the month before changing transactions.";

class NoApp : public AppHandle {
 public:
  Result<std::filesystem::path> app_data_dir() const override { return fail("no data folder"); }
  void exit(int) override {}
};

struct AuditRowValues {
  std::string action, entity_type;
  std::int64_t entity_id = 0;
  std::string summary, before_json, after_json;
  bool operator==(const AuditRowValues&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const AuditRowValues& r) {
  return os << "{" << r.action << ", " << r.entity_type << ", " << r.entity_id << ", " << r.summary
            << ", " << r.before_json << ", " << r.after_json << "}";
}

class PaymentsFixture : public ::testing::Test, public LiveDatabase {
 protected:
  void SetUp() override {
    open_live_database();
    admin_ = token("ana", "Admin");
    treasurer_ = token("tomas", "Treasurer");
    viewer_ = token("vera", "Viewer");
  }

  std::string token(const std::string& username, const std::string& role) {
    auto t = open_session(state_->sessions, username, role);
    EXPECT_TRUE(t) << t.error();
    return t.value_or("");
  }

  // ---- direct SQL, outside any command (exec, count and text are the base's)

  std::int64_t insert(const std::string& sql) {
    exec(sql);
    return count("SELECT last_insert_rowid()");
  }

  static std::string q(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }

  std::int64_t add_fund(const std::string& name, const std::string& scope = "local",
                        bool active = true) {
    return insert("INSERT INTO funds (name, fund_scope, is_active) VALUES (" + q(name) + ", " +
                  q(scope) + ", " + (active ? "1" : "0") + ")");
  }

  std::int64_t add_account(const std::string& name, std::int64_t opening_cents = 0,
                           bool active = true) {
    return insert("INSERT INTO accounts (name, opening_balance_cents, is_active) VALUES (" +
                  q(name) + ", " + std::to_string(opening_cents) + ", " + (active ? "1" : "0") +
                  ")");
  }

  // A donation as the donation commands store it: names and ids (the ids
  // left NULL, as on rows written before ids were kept, when by_name_only).
  std::int64_t add_donation(const std::string& date, const std::string& fund,
                            const std::string& account, std::int64_t cents,
                            const std::string& status = "posted", bool by_name_only = false) {
    if (donor_id_ == 0) donor_id_ = insert("INSERT INTO donors (name) VALUES ('Rosa Diaz')");
    const std::string fund_id =
        by_name_only ? "NULL" : "(SELECT id FROM funds WHERE name = " + q(fund) + ")";
    const std::string account_id =
        by_name_only ? "NULL" : "(SELECT id FROM accounts WHERE name = " + q(account) + ")";
    return insert(
        "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, account_id, "
        "amount_cents, status) VALUES (" +
        q(date) + ", " + std::to_string(donor_id_) + ", " + q(fund) + ", " + fund_id + ", " +
        q(account) + ", " + account_id + ", " + std::to_string(cents) + ", " + q(status) + ")");
  }

  void close_month(int year, int month) {
    exec("INSERT INTO monthly_closes (year, month, status) VALUES (" + std::to_string(year) + ", " +
         std::to_string(month) + ", 'closed')");
  }
  void close_year(int year) {
    exec("INSERT INTO annual_closes (year, status) VALUES (" + std::to_string(year) +
         ", 'closed')");
  }

  // ---- commands through the dispatcher

  CommandAnswer call(const std::string& name, const nlohmann::json& input,
                     const std::string& session) {
    nlohmann::json args = {{"input", input}, {"sessionToken", session}};
    CommandContext ctx{state(), app_};
    auto answer = command_handler(name, args, ctx);
    EXPECT_TRUE(answer.has_value()) << name << " is not in the command table";
    return answer.value_or(CommandAnswer::failure("not a command"));
  }

  // A successful call's parsed answer.
  nlohmann::json ok(const std::string& name, const nlohmann::json& input) {
    return ok_as(admin_, name, input);
  }
  nlohmann::json ok_as(const std::string& session, const std::string& name,
                       const nlohmann::json& input) {
    CommandAnswer a = call(name, input, session);
    EXPECT_TRUE(a.ok) << name << " refused: " << a.error;
    return a.ok ? nlohmann::json::parse(a.json) : nlohmann::json();
  }

  // A refused call's text, checking that it wrote nothing at all: no row of
  // any table changed and no journal line appeared.
  std::string refused(const std::string& name, const nlohmann::json& input) {
    return refused_as(admin_, name, input);
  }
  std::string refused_as(const std::string& session, const std::string& name,
                         const nlohmann::json& input) {
    const int changes_before = total_changes();
    const std::size_t lines_before = journal_line_count();
    CommandAnswer a = call(name, input, session);
    EXPECT_FALSE(a.ok) << name << " was accepted: " << a.json;
    EXPECT_EQ(total_changes(), changes_before) << name << " wrote although refused";
    EXPECT_EQ(journal_line_count(), lines_before) << name << " journaled although refused";
    return a.error;
  }

  int total_changes() {
    auto conn = state_->db.lock();
    EXPECT_TRUE(conn);
    return sqlite3_total_changes((*conn)->handle());
  }

  std::size_t journal_line_count() {
    std::ifstream in(journal_dir() / kJournalFileName);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.empty() ? 0 : 1;
    return n;
  }

  // ---- the audit trail

  std::vector<AuditRowValues> audit_rows() {
    return audit_values(
        "SELECT action, entity_type, entity_id, summary, before_json, after_json "
        "FROM audit_logs ORDER BY id");
  }
  std::vector<AuditRowValues> outbox_rows() {
    return audit_values(
        "SELECT action, entity_type, entity_id, summary, before_json, after_json "
        "FROM audit_journal_outbox ORDER BY id");
  }

  std::vector<AuditRowValues> audit_values(const std::string& sql) {
    std::vector<AuditRowValues> out;
    auto conn = state_->db.lock();
    EXPECT_TRUE(conn);
    auto stmt = (*conn)->prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error();
    while (stmt->step().value_or(false)) {
      out.push_back({*stmt->col_text(0), *stmt->col_text(1), *stmt->col_i64(2), *stmt->col_text(3),
                     *stmt->col_text(4), *stmt->col_text(5)});
    }
    return out;
  }

  // Each audit row has its one event, every event reached the journal file
  // and the hash chain verifies.
  void expect_audit_trail_sound() {
    auto rows = audit_rows();
    EXPECT_EQ(outbox_rows(), rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 0);
    EXPECT_EQ(journal_line_count(), rows.size());
    auto journal = state_->journal.lock();
    ASSERT_TRUE(journal);
    auto check = check_audit_journal_integrity(**journal);
    ASSERT_TRUE(check) << check.error();
    EXPECT_TRUE(check->is_valid);
    for (const auto& p : check->problems) ADD_FAILURE() << "journal problem: " << p;
  }

  // Points AuditJournal at a regular file, so every flush after a commit
  // fails (permissions would not stop a test run as root); restore puts the
  // real folder back.
  void break_journal() {
    const auto blocker = dir_.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    auto journal = state_->journal.lock();
    ASSERT_TRUE(journal);
    **journal = blocker;
  }
  void restore_journal() {
    auto journal = state_->journal.lock();
    ASSERT_TRUE(journal);
    **journal = journal_dir();
  }

  NoApp app_;
  std::string admin_, treasurer_, viewer_;
  std::int64_t donor_id_ = 0;
};

}  // namespace pennaroy::testing
