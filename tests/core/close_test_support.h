#pragma once
// Shared pieces of the period close tests: a migrated database with its
// journal folder, sessions opened without passwords, rows of every movement
// kind inserted directly, and the hand-computed ledger of the year 2025 that
// the summary and statement tests check their figures against.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "access/sessions.h"
#include "access/state.h"
#include "audit/audit_log.h"
#include "audit_test_support.h"
#include "live_database.h"
#include "store/db.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace pennaroy::testing {

// A fresh church database with a Treasurer and a Viewer signed in.
class CloseWorld : public LiveDatabase {
 public:
  CloseWorld() {
    open_live_database();
    treasurer = open_session(state_->sessions, "tess", "Treasurer").value_or("");
    viewer = open_session(state_->sessions, "vic", "Viewer").value_or("");
  }

  // Every table a close or reopen writes, as one comparable text: the rows
  // of both close tables, the audit rows and the outbox.
  std::string written_state() {
    return text(
        "SELECT (SELECT COUNT(*) FROM monthly_closes) || '/' || "
        "COALESCE((SELECT group_concat(year || '-' || month || ':' || status || ':' || notes, ',') "
        "FROM monthly_closes), '') || '/' || "
        "COALESCE((SELECT group_concat(year || ':' || status || ':' || notes, ',') "
        "FROM annual_closes), '') || '/' || "
        "(SELECT COUNT(*) FROM audit_logs) || '/' || (SELECT COUNT(*) FROM audit_journal_outbox)");
  }

  // Every event was written to the journal, whose chain verifies both with
  // the program's check and with the independent reading.
  void expect_journal_sound() {
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 0);
    auto lines = audit_test::expect_sound_journal(journal_dir());
    EXPECT_EQ(static_cast<std::int64_t>(lines.size()),
              count("SELECT COUNT(*) FROM audit_journal_outbox"));
    auto journal = state_->journal.lock();
    ASSERT_TRUE(journal);
    auto check = check_audit_journal_integrity(**journal);
    ASSERT_TRUE(check) << check.error();
    EXPECT_TRUE(check->is_valid);
  }

  // ---- fixture rows, inserted as the money commands would store them ----

  std::int64_t fund(const std::string& name, const std::string& scope = "local",
                    bool active = true) {
    return insert("INSERT INTO funds (name, fund_scope, is_active) VALUES ('" + name + "', '" +
                  scope + "', " + (active ? "1" : "0") + ")");
  }
  std::int64_t account(const std::string& name, std::int64_t opening_cents, bool active = true) {
    return insert("INSERT INTO accounts (name, opening_balance_cents, is_active) VALUES ('" + name +
                  "', " + std::to_string(opening_cents) + ", " + (active ? "1" : "0") + ")");
  }
  std::int64_t donor(const std::string& name, const std::string& email = "",
                     const std::string& phone = "") {
    return insert("INSERT INTO donors (name, email, phone) VALUES ('" + name + "', '" + email +
                  "', '" + phone + "')");
  }
  // A fund or account as a movement stores it: its name, and its id unless
  // the row is older than ids (then null).
  struct Ref {
    std::string name;
    std::optional<std::int64_t> id;
  };
  std::int64_t donation(const std::string& date, std::int64_t donor_id, const Ref& fund,
                        const Ref& account, std::int64_t cents, const std::string& reference = "",
                        const std::string& status = "posted") {
    return insert(
        "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, "
        "account_id, amount_cents, reference, status) VALUES ('" +
        date + "', " + std::to_string(donor_id) + ", " + pair(fund) + ", " + pair(account) + ", " +
        std::to_string(cents) + ", '" + reference + "', '" + status + "')");
  }
  std::int64_t expense(const std::string& date, const Ref& fund, const Ref& account,
                       std::int64_t cents, const std::string& status = "posted") {
    return insert(
        "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id, "
        "amount_cents, status) VALUES ('" +
        date + "', 'Payee', " + pair(fund) + ", " + pair(account) + ", " + std::to_string(cents) +
        ", '" + status + "')");
  }
  std::int64_t transfer(const std::string& date, const Ref& from_fund, const Ref& to_fund,
                        const Ref& from_account, const Ref& to_account, std::int64_t cents,
                        const std::string& status = "posted") {
    return insert(
        "INSERT INTO internal_transfers (transfer_date, from_fund, from_fund_id, to_fund, "
        "to_fund_id, from_account, from_account_id, to_account, to_account_id, amount_cents, "
        "status) VALUES ('" +
        date + "', " + pair(from_fund) + ", " + pair(to_fund) + ", " + pair(from_account) + ", " +
        pair(to_account) + ", " + std::to_string(cents) + ", '" + status + "')");
  }
  // A remittance batch with one line.
  std::int64_t remittance(const std::string& date, const Ref& fund, const Ref& account,
                          std::int64_t cents, const std::string& status = "posted") {
    std::int64_t batch = insert(
        "INSERT INTO conference_remittance_batches (remittance_date, account, account_id, "
        "total_cents, recipient, status) VALUES ('" +
        date + "', " + pair(account) + ", " + std::to_string(cents) + ", 'Conference', '" + status +
        "')");
    insert(
        "INSERT INTO conference_remittances (batch_id, remittance_date, fund, fund_id, "
        "account, account_id, amount_cents, recipient, status) VALUES (" +
        std::to_string(batch) + ", '" + date + "', " + pair(fund) + ", " + pair(account) + ", " +
        std::to_string(cents) + ", 'Conference', '" + status + "')");
    return batch;
  }
  std::int64_t weekly_batch(const std::string& start, const std::string& end,
                            const std::string& status = "open") {
    return insert(
        "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, "
        "status) VALUES ('Week', '" +
        start + "', '" + end + "', '" + status + "')");
  }

  std::string treasurer;
  std::string viewer;

 private:
  static std::string pair(const Ref& ref) {
    return "'" + ref.name + "', " + (ref.id ? std::to_string(*ref.id) : std::string("NULL"));
  }
  std::int64_t insert(const std::string& sql) {
    auto conn = state_->db.lock();
    EXPECT_TRUE(conn);
    auto st = (*conn)->exec(sql);
    EXPECT_TRUE(st) << st.error() << " in " << sql;
    return (*conn)->last_insert_rowid();
  }
};

// The ledger of 2025 (amounts in cents; the figures the tests expect are
// worked out by hand in the comments of the tests that use them).
//
// Funds: 1 General, 2 Missions (conference), 3 Building Fund (renamed from
// Building: older rows store the old name), 4 Youth (archived).
// Accounts: 1 Checking (opening 50000), 2 Cash (opening 0), 3 Old Savings
// (archived, opening -100).
// Donors: 1 Ben Ortiz, 2 ana Lopez, 3 Carla Diaz, 4 Dora Fry.
//
//   donations  D1 2025-01-05 Ben   General  Checking 10000 "chk 101"
//              D2 2025-01-12 ana   Missions Cash      2500
//              D3 2025-01-31 Ben   Missions Checking  5000 "chk 102"
//              D4 2025-02-01 ana   "Building" (no id)  Cash 3000
//              D5 2025-02-01 ana   General  Checking  1200 "env 7"
//              D6 2025-02-14 Carla General  Checking  7000 voided
//              D7 2025-03-10 Ben   Building Fund Checking 20000
//              D8 2024-12-31 Dora  General  Checking  4000
//              D9 2026-01-01 Ben   General  Checking   999
//   expenses   E1 2025-01-20 General Checking 4000
//              E2 2025-02-10 Building Fund Checking 1000
//              E3 2025-01-25 General Checking 500 voided
//              E4 2025-02-20 Missions Cash 2000
//              E5 2024-06-01 Youth Cash 700
//   transfers  T1 2025-02-05 General/Checking -> Missions/Cash 1000
//              T2 2025-01-15 General -> Building Fund, Checking 300 voided
//   remittance B1 2025-03-15 Missions Checking 4500
//              B2 2025-03-20 Missions Cash 100 voided
inline void add_ledger_2025(CloseWorld& w) {
  using Ref = CloseWorld::Ref;
  const std::int64_t general = w.fund("General");
  const std::int64_t missions = w.fund("Missions", "conference");
  const std::int64_t building = w.fund("Building Fund");
  const std::int64_t youth = w.fund("Youth", "local", false);
  const std::int64_t checking = w.account("Checking", 50000);
  const std::int64_t cash = w.account("Cash", 0);
  w.account("Old Savings", -100, false);
  const std::int64_t ben = w.donor("Ben Ortiz", "ben@example.org", "555-0101");
  const std::int64_t ana = w.donor("ana Lopez");
  const std::int64_t carla = w.donor("Carla Diaz");
  const std::int64_t dora = w.donor("Dora Fry");
  const Ref g{"General", general}, m{"Missions", missions}, b{"Building", building},
      y{"Youth", youth}, chk{"Checking", checking}, csh{"Cash", cash};

  w.donation("2025-01-05", ben, g, chk, 10000, "chk 101");
  w.donation("2025-01-12", ana, m, csh, 2500);
  w.donation("2025-01-31", ben, m, chk, 5000, "chk 102");
  w.donation("2025-02-01", ana, {"Building", std::nullopt}, csh, 3000);
  w.donation("2025-02-01", ana, g, chk, 1200, "env 7");
  w.donation("2025-02-14", carla, g, chk, 7000, "", "voided");
  w.donation("2025-03-10", ben, b, chk, 20000);
  w.donation("2024-12-31", dora, g, chk, 4000);
  w.donation("2026-01-01", ben, g, chk, 999);

  w.expense("2025-01-20", g, chk, 4000);
  w.expense("2025-02-10", b, chk, 1000);
  w.expense("2025-01-25", g, chk, 500, "voided");
  w.expense("2025-02-20", m, csh, 2000);
  w.expense("2024-06-01", y, csh, 700);

  w.transfer("2025-02-05", g, m, chk, csh, 1000);
  w.transfer("2025-01-15", g, b, chk, chk, 300, "voided");

  w.remittance("2025-03-15", m, chk, 4500);
  w.remittance("2025-03-20", m, csh, 100, "voided");
}

}  // namespace pennaroy::testing
