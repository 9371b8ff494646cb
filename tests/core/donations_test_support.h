#pragma once
// Fixture of the donor, donation and weekly-batch tests: a database with a
// small hand-made ledger in February and March 2024, sessions of the three
// roles, and a fingerprint of everything a refused command must leave
// untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "access/sessions.h"
#include "admin_test_support.h"
#include "donations/donations.h"
#include "donations/donors.h"
#include "donations/weekly_batches.h"

namespace pennaroy::testing {

class DonationsFixture : public AdminFixture {
 protected:
  // Row ids of the ledger below.
  static constexpr std::int64_t kAna = 1, kBen = 2;
  static constexpr std::int64_t kOpenBatch = 1, kClosedBatch = 2, kPendingBatch = 3;
  static constexpr std::int64_t kInOpenBatch = 1, kInClosedBatch = 2, kLoose = 3, kVoided = 4,
                                kInClosedMonth = 5;

  // No first-run setup: these commands need only sessions, and setup's
  // password hashing would cost most of each test's time.
  void SetUp() override {
    AccessFixture::SetUp();
    admin_token_ = *open_session(state().sessions, "ada", "Admin");
    // Funds: Tithe 1, Missions 2, Old Fund 3 (archived). Accounts: Main
    // Checking 1 (opening 10000), Cash Box 2, Old Box 3 (archived).
    // January 2024 is closed, and so is the whole of 2023.
    exec(R"SQL(
      BEGIN;
      INSERT INTO funds (name) VALUES ('Tithe'), ('Missions');
      INSERT INTO funds (name, is_active) VALUES ('Old Fund', 0);
      INSERT INTO accounts (name, opening_balance_cents) VALUES ('Main Checking', 10000);
      INSERT INTO accounts (name) VALUES ('Cash Box');
      INSERT INTO accounts (name, is_active) VALUES ('Old Box', 0);
      INSERT INTO donors (name) VALUES ('Ana Ruiz'), ('Ben Cole');
      INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date)
        VALUES ('Week of March 3', '2024-03-03', '2024-03-09');
      INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, status,
                                           counted_total_cents, closed_at)
        VALUES ('Week of February 25', '2024-02-25', '2024-03-02', 'closed', 2500,
                '2024-03-04 18:00:00');
      INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, status)
        VALUES ('Legacy week', '2024-03-10', '2024-03-16', 'pending');
      INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, account,
                             account_id, amount_cents, reference, status) VALUES
        ('2024-03-03', 1, 1, 'Tithe', 1, 'Main Checking', 1, 5000, 'CHK 101', 'posted'),
        ('2024-02-26', 2, 2, 'Missions', 2, 'Cash Box', 2, 2500, '', 'posted'),
        ('2024-03-05', 1, NULL, 'Tithe', 1, 'Cash Box', 2, 1000, '', 'posted'),
        ('2024-03-05', 2, 1, 'Tithe', 1, 'Main Checking', 1, 700, '', 'voided'),
        ('2024-01-14', 2, NULL, 'Missions', 2, 'Main Checking', 1, 3000, '', 'posted');
      INSERT INTO monthly_closes (year, month, status) VALUES (2024, 1, 'closed');
      INSERT INTO annual_closes (year, status) VALUES (2023, 'closed');
      COMMIT;
    )SQL");
    treasurer_ = *open_session(state().sessions, "tess", "Treasurer");
    viewer_ = *open_session(state().sessions, "vic", "Viewer");
  }

  NewDonationInput new_donation(std::string date = "2024-03-06", std::int64_t amount = 2500) {
    NewDonationInput in;
    in.date = std::move(date);
    in.donor_id = kAna;
    in.weekly_batch_id = kOpenBatch;
    in.fund = "Tithe";
    in.account = "Main Checking";
    in.amount_cents = amount;
    in.reference = "CHK 102";
    return in;
  }

  // Every row a donation or batch command could write, and the audit trail.
  std::string fingerprint() {
    return text(
               "SELECT COALESCE(group_concat(id || '|' || donation_date || '|' || donor_id || '|' "
               "|| COALESCE(weekly_batch_id, '-') || '|' || fund || '|' || COALESCE(fund_id, '-') "
               "|| '|' || account || '|' || amount_cents || '|' || reference || '|' || status || "
               "'|' || void_reason, ';'), '') FROM donations") +
           "#" +
           text(
               "SELECT COALESCE(group_concat(id || '|' || title || '|' || status || '|' || "
               "counted_total_cents || '|' || close_notes || '|' || reopened_reason || '|' || "
               "COALESCE(closed_at, '-'), ';'), '') FROM weekly_donation_batches") +
           "#" + text("SELECT COUNT(*) || '/' || COALESCE(MAX(id), 0) FROM donors") + "#" +
           text("SELECT COUNT(*) FROM audit_logs") + "#" +
           text("SELECT COUNT(*) FROM audit_journal_outbox") + "#" +
           std::to_string(journal_line_count());
  }

  // The newest audit row.
  AuditRowText last_audit_row() {
    auto rows = audit_rows();
    EXPECT_FALSE(rows.empty());
    return rows.empty() ? AuditRowText{} : rows.back();
  }

  std::string treasurer_;
  std::string viewer_;
};

}  // namespace pennaroy::testing
