// The list loaders, the sign-in snapshot and the list commands, on a real
// database file in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "added_subsystems.h"
#include "admin/loaders.h"
#include "admin/snapshot.h"
#include "base/clock.h"
#include "donations/loaders.h"
#include "funds/loaders.h"
#include "host/dispatch.h"
#include "payments/loaders.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace pennaroy {
namespace {

namespace fs = std::filesystem;

using pennaroy::testing::TempDir;

// Each test gets a fresh database file in its own temporary folder, migrated by init_database, and
// calls the loaders on db_ directly, with no shared state or session gate. dir_ is declared before
// db_, so db_ is destroyed first and the connection closes before the folder is removed.
class LoadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal ASSERT here leaves SetUp early, and gtest then skips the test body, so no test runs
    // on a database that failed to open or migrate.
    auto opened = Db::open(dir_.path() / "brackwold.sqlite3");
    ASSERT_TRUE(opened) << opened.error();
    // From here on the fixture owns the connection; opened holds only the moved-from value.
    db_ = std::move(*opened);
    auto init = init_database(db_);
    ASSERT_TRUE(init) << init.error();
  }

  // Tests pass several statements joined by semicolons in one string and expect all of them
  // applied. A failure reports both the database's text and the whole SQL, so the failing
  // statement can be found.
  void exec(const std::string& sql) {
    auto st = db_.exec(sql);
    ASSERT_TRUE(st) << st.error() << "\n" << sql;
  }

  // Reduces a loaded list to its ids in list order, so an ordering test can compare a short vector
  // instead of the full JSON. It works for any row type that has an id member.
  template <class T>
  static std::vector<std::int64_t> ids(const std::vector<T>& list) {
    std::vector<std::int64_t> out;
    for (const auto& r : list) out.push_back(r.id);
    return out;
  }

  TempDir dir_;
  Db db_;
};

// On a failed Result this records a non-fatal failure and returns a default T, an empty list for
// the vector loaders. The test then goes on, and its later checks fail too, instead of
// dereferencing a Result that holds no value.
template <class T>
T value_of(Result<T> r) {
  EXPECT_TRUE(r) << r.error();
  return r ? std::move(*r) : T{};
}

// A freshly migrated database has no rows in any master or movement table, but it already holds
// five seeded departments. The church profile has no row, so its loader fails rather than
// returning a default profile.
TEST_F(LoadersTest, FreshDatabaseGivesEmptyListsAndTheSeededDepartments) {
  EXPECT_TRUE(value_of(load_funds_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_accounts_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_donors_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_users_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_expenses_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_donations_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_weekly_batches_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_internal_transfers_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_conference_remittances_from_conn(db_)).empty());
  EXPECT_TRUE(value_of(load_conference_remittance_batches_from_conn(db_)).empty());
  auto departments = value_of(load_departments_from_conn(db_));
  // Departments come by name, not by id: Building (5), Children (4), General (1), Missions (2),
  // Youth (3).
  EXPECT_EQ(list_json_text(departments),
            R"([{"id":5,"name":"Building","description":"Building and maintenance",)"
            R"("status":"Active"},{"id":4,"name":"Children","description":"Children )"
            R"(department","status":"Active"},{"id":1,"name":"General","description":)"
            R"("General church operations","status":"Active"},{"id":2,"name":"Missions",)"
            R"("description":"Missions department","status":"Active"},{"id":3,"name":)"
            R"("Youth","description":"Youth department","status":"Active"}])");
  // The profile is a single row, and its absence is an error with the database layer's text.
  auto profile = load_church_profile(db_);
  ASSERT_FALSE(profile);
  EXPECT_EQ(profile.error(), "Query returned no rows");
}

// An empty departments table gives an empty list, not an error, unlike the missing profile row
// above.
TEST_F(LoadersTest, EmptiedDepartmentsTableGivesAnEmptyList) {
  exec("DELETE FROM departments");
  auto departments = load_departments_from_conn(db_);
  ASSERT_TRUE(departments) << departments.error();
  EXPECT_TRUE(departments->empty());
}

// 'apple' comes before 'Banana', which plain byte order would put first, so the sort ignores case.
// Inactive rows stay in the list and show as "Inactive".
TEST_F(LoadersTest, MasterListsSortByNameIgnoringCaseAndKeepInactiveRows) {
  exec(
      "INSERT INTO funds (name, description, is_default, fund_scope, is_active) VALUES "
      "('cherry', '', 0, 'custom', 1), ('apple', 'a', 2, 'local', 0), "
      "('Banana', '', 1, 'conference', 1);"
      "INSERT INTO accounts (name, account_type, opening_balance_cents, description, "
      "is_active) VALUES ('savings', 'Savings', -500, 'note', 0), ('Cash box', 'Cash', 0, '', "
      "1);");
  auto funds = value_of(load_funds_from_conn(db_));
  EXPECT_EQ(list_json_text(funds),
            R"([{"id":2,"name":"apple","description":"a","isDefault":false,)"
            R"("fundScope":"local","status":"Inactive"},{"id":3,"name":"Banana",)"
            R"("description":"","isDefault":true,"fundScope":"conference","status":"Active"},)"
            R"({"id":1,"name":"cherry","description":"","isDefault":false,)"
            R"("fundScope":"custom","status":"Active"}])");
  auto accounts = value_of(load_accounts_from_conn(db_));
  // The account stored with -500 keeps its sign in openingBalanceCents.
  EXPECT_EQ(list_json_text(accounts),
            R"([{"id":2,"name":"Cash box","accountType":"Cash","openingBalanceCents":0,)"
            R"("status":"Active","description":""},{"id":1,"name":"savings",)"
            R"("accountType":"Savings","openingBalanceCents":-500,"status":"Inactive",)"
            R"("description":"note"}])");
}

// zoe's yearTotalCents is 500 from 2022 plus 700 from 2024, which is 1200. The voided 900 is left
// out, and despite the field name no year filter applies. Al has no donations and shows 0. Unset
// phone and language read as "" and "English".
TEST_F(LoadersTest, DonorTotalsCountPostedDonationsOfEveryYear) {
  exec(
      "INSERT INTO donors (name, email, is_active) VALUES ('zoe', 'z@x', 1), ('Al', '', 0);"
      "INSERT INTO donations (donation_date, donor_id, fund, account, amount_cents, status) "
      "VALUES ('2022-05-01', 1, 'F', 'A', 500, 'posted'), ('2024-01-01', 1, 'F', 'A', 700, "
      "'posted'), ('2024-02-01', 1, 'F', 'A', 900, 'voided');");
  auto donors = value_of(load_donors_from_conn(db_));
  EXPECT_EQ(list_json_text(donors),
            R"([{"id":2,"name":"Al","email":"","phone":"","preferredLanguage":"English",)"
            R"("yearTotalCents":0,"status":"Inactive"},{"id":1,"name":"zoe","email":"z@x",)"
            R"("phone":"","preferredLanguage":"English","yearTotalCents":1200,)"
            R"("status":"Active"}])");
}

// amy sorts last although her name starts with 'a', so every active user comes before any inactive
// one, and only then does the full name order them.
TEST_F(LoadersTest, UsersComeActiveFirstThenByFullName) {
  exec(
      "INSERT INTO users (full_name, username, password_hash, role, is_active, created_at) "
      "VALUES ('Zed', 'zed', 'h', 'Viewer', 1, '2024-01-01 00:00:00'), "
      "('amy', 'amy', 'h', 'Treasurer', 0, '2024-01-02 00:00:00'), "
      "('Bob', 'bob', 'h', 'Admin', 1, '2024-01-03 00:00:00');");
  auto users = value_of(load_users_from_conn(db_));
  EXPECT_EQ(list_json_text(users),
            R"([{"id":3,"fullName":"Bob","username":"bob","role":"Admin","isActive":true,)"
            R"("createdAt":"2024-01-03 00:00:00"},{"id":1,"fullName":"Zed","username":"zed",)"
            R"("role":"Viewer","isActive":true,"createdAt":"2024-01-01 00:00:00"},)"
            R"({"id":2,"fullName":"amy","username":"amy","role":"Treasurer",)"
            R"("isActive":false,"createdAt":"2024-01-02 00:00:00"}])");
}

// Columns the insert leaves out (phone, email, logo_path) come back as empty strings, not nulls.
TEST_F(LoadersTest, ChurchProfileReadsTheOneRow) {
  exec(
      "INSERT INTO church_profile (id, church_name, address, city, state, zip_code, "
      "default_language, date_format) VALUES (1, 'Grace', '1 Main', 'Town', 'TX', '75001', "
      "'Spanish', 'DD/MM/YYYY')");
  auto profile = value_of(load_church_profile(db_));
  EXPECT_EQ(to_json_text(profile),
            R"({"churchName":"Grace","address":"1 Main","city":"Town","state":"TX",)"
            R"("zipCode":"75001","phone":"","email":"","defaultLanguage":"Spanish",)"
            R"("dateFormat":"DD/MM/YYYY","logoPath":""})");
}

// Expenses: 2 (March) comes first, then 3 and 1, which share 2024-01-05, higher id first. Voided 4
// is dropped. Transfers: 4 (June), then 3 and 1 on 2023-12-31, with voided 2 dropped.
TEST_F(LoadersTest, MovementListsArePostedOnlyNewestFirstWithHigherIdOnTies) {
  exec(
      "INSERT INTO funds (name) VALUES ('General');"
      "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, amount_cents, "
      "status) VALUES ('2024-01-05', 'p1', 'General', 1, 'Bank', 100, 'posted'), "
      "('2024-03-01', 'p2', 'Old name', 1, 'Bank', 200, 'posted'), "
      "('2024-01-05', 'p3', 'General', NULL, 'Bank', 300, 'posted'), "
      "('2024-02-01', 'p4', 'General', 1, 'Bank', 400, 'voided');"
      "INSERT INTO internal_transfers (transfer_date, from_fund, to_fund, from_account, "
      "to_account, amount_cents, status) VALUES ('2023-12-31', 'a', 'b', 'c', 'd', 1, "
      "'posted'), ('2024-01-01', 'a', 'b', 'c', 'd', 2, 'voided'), ('2023-12-31', 'a', "
      "'b', 'c', 'd', 3, 'posted'), ('2024-06-01', 'a', 'b', 'c', 'd', 4, 'posted');");
  auto expenses = value_of(load_expenses_from_conn(db_));
  EXPECT_EQ(ids(expenses), (std::vector<std::int64_t>{2, 3, 1}));
  ASSERT_EQ(expenses.size(), 3u);
  EXPECT_EQ(expenses[0].fund, "Old name");  // the name it was written with
  // The stored fund text "Old name" is kept although fund_id 1 now names 'General'; only the id
  // links the row to the fund.
  EXPECT_EQ(expenses[0].fund_id, 1);
  // A NULL fund_id loads as an empty optional, not 0.
  EXPECT_EQ(expenses[1].fund_id, std::nullopt);
  EXPECT_EQ(ids(value_of(load_internal_transfers_from_conn(db_))),
            (std::vector<std::int64_t>{4, 3, 1}));
}

// Unlike an expense's fund text, a donation's donor name is read from donors at load time, so the
// rename to 'New' shows on both rows. Voided 2 is dropped, and 3 comes before 1 on the same date.
TEST_F(LoadersTest, DonationsShowTheDonorsCurrentNameAndSkipOrphans) {
  exec(
      "INSERT INTO donors (name) VALUES ('Old');"
      "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date) VALUES "
      "('W', '2024-01-07', '2024-01-13');"
      "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, "
      "account, account_id, amount_cents, reference, status) VALUES "
      "('2024-01-08', 1, 1, 'F', NULL, 'A', NULL, 100, 'r1', 'posted'), "
      "('2024-01-09', 1, NULL, 'F', NULL, 'A', NULL, 200, '', 'voided'), "
      "('2024-01-08', 1, NULL, 'F', NULL, 'A', NULL, 300, 'r3', 'posted');"
      "UPDATE donors SET name = 'New' WHERE id = 1;"
      "PRAGMA foreign_keys = OFF;"
      "INSERT INTO donations (donation_date, donor_id, fund, account, amount_cents) VALUES "
      "('2024-05-05', 99, 'F', 'A', 400);"
      "PRAGMA foreign_keys = ON;");
  auto donations = value_of(load_donations_from_conn(db_));
  EXPECT_EQ(list_json_text(donations),
            R"([{"id":3,"date":"2024-01-08","donorId":1,"weeklyBatchId":null,"donor":"New",)"
            R"("fund":"F","fundId":null,"account":"A","accountId":null,"amountCents":300,)"
            R"("reference":"r3"},{"id":1,"date":"2024-01-08","donorId":1,"weeklyBatchId":1,)"
            R"("donor":"New","fund":"F","fundId":null,"account":"A","accountId":null,)"
            R"("amountCents":100,"reference":"r1"}])");
}

// Order is newest week start first, then higher id on ties: two, three, one, four. differenceCents
// is counted minus registered: one is 750 - (500 + 300) = -50, with the voided 99 excluded. Three
// is 1000 - 400 = 600, even while open. Four has only a voided gift, so its total is 0. A NULL
// closed_at reads "".
TEST_F(LoadersTest, WeeklyBatchTotalsDifferencesAndOrder) {
  exec(
      "INSERT INTO donors (name) VALUES ('D');"
      // 1: closed, 800 registered and 750 counted. 2: never closed, no donations.
      // 3: reopened after a close (same start as 1, higher id). 4: only voided donations.
      "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, status, "
      "counted_total_cents, close_notes, closed_at) VALUES "
      "('one', '2024-01-07', '2024-01-13', 'closed', 750, 'short', '2024-01-14 09:00:00'), "
      "('two', '2024-02-04', '2024-02-10', 'open', 0, '', NULL), "
      "('three', '2024-01-07', '2024-01-13', 'open', 1000, 'counted', NULL), "
      "('four', '2023-12-31', '2024-01-06', 'open', 0, '', NULL);"
      "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, account, "
      "amount_cents, status) VALUES ('2024-01-08', 1, 1, 'F', 'A', 500, 'posted'), "
      "('2024-01-08', 1, 1, 'F', 'A', 300, 'posted'), ('2024-01-08', 1, 1, 'F', 'A', 99, "
      "'voided'), ('2024-01-09', 1, 3, 'F', 'A', 400, 'posted'), ('2024-01-01', 1, 4, 'F', "
      "'A', 50, 'voided');");
  auto batches = value_of(load_weekly_batches_from_conn(db_));
  EXPECT_EQ(list_json_text(batches),
            R"([{"id":2,"title":"two","weekStartDate":"2024-02-04","weekEndDate":"2024-02-10",)"
            R"("depositDate":"","status":"open","notes":"","totalCents":0,)"
            R"("countedTotalCents":0,"differenceCents":0,"closedAt":"","closeNotes":""},)"
            R"({"id":3,"title":"three","weekStartDate":"2024-01-07",)"
            R"("weekEndDate":"2024-01-13","depositDate":"","status":"open","notes":"",)"
            R"("totalCents":400,"countedTotalCents":1000,"differenceCents":600,)"
            R"("closedAt":"","closeNotes":"counted"},{"id":1,"title":"one",)"
            R"("weekStartDate":"2024-01-07","weekEndDate":"2024-01-13","depositDate":"",)"
            R"("status":"closed","notes":"","totalCents":800,"countedTotalCents":750,)"
            R"("differenceCents":-50,"closedAt":"2024-01-14 09:00:00","closeNotes":"short"},)"
            R"({"id":4,"title":"four","weekStartDate":"2023-12-31","weekEndDate":"2024-01-06",)"
            R"("depositDate":"","status":"open","notes":"","totalCents":0,)"
            R"("countedTotalCents":0,"differenceCents":0,"closedAt":"","closeNotes":""}])");
}

// A batch never closed keeps the default counted total 0, so its difference is 0 - 1234.
TEST_F(LoadersTest, NeverClosedBatchDifferenceIsMinusItsTotal) {
  exec(
      "INSERT INTO donors (name) VALUES ('D');"
      "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date) VALUES "
      "('w', '2024-01-07', '2024-01-13');"
      "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, account, "
      "amount_cents) VALUES ('2024-01-08', 1, 1, 'F', 'A', 1234);");
  auto batches = value_of(load_weekly_batches_from_conn(db_));
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].total_cents, 1234);
  EXPECT_EQ(batches[0].difference_cents, -1234);
}

TEST_F(LoadersTest, RemittanceBatchesCarryTheirPostedLinesOldestFirst) {
  exec(
      "INSERT INTO conference_remittance_batches (remittance_date, account, account_id, "
      "total_cents, recipient, status) VALUES ('2024-01-31', 'Bank', NULL, 600, 'Conf', "
      "'posted'), ('2024-02-29', 'Bank', NULL, 50, 'Conf', 'voided'), ('2024-01-31', 'Bank', "
      "NULL, 70, 'Conf', 'posted');"
      "INSERT INTO conference_remittances (batch_id, remittance_date, fund, account, "
      "amount_cents, status) VALUES (1, '2024-01-31', 'Tithe', 'Bank', 100, 'posted'), "
      "(2, '2024-02-29', 'Tithe', 'Bank', 50, 'voided'), (1, '2024-01-31', 'Missions', "
      "'Bank', 500, 'posted'), (1, '2024-01-31', 'Youth', 'Bank', 9, 'voided'), "
      "(NULL, '2024-03-15', 'Tithe', 'Bank', 20, 'posted');");
  auto remittances = value_of(load_conference_remittances_from_conn(db_));
  EXPECT_EQ(ids(remittances), (std::vector<std::int64_t>{5, 3, 1}));
  auto batches = value_of(load_conference_remittance_batches_from_conn(db_));
  ASSERT_EQ(ids(batches), (std::vector<std::int64_t>{3, 1}));
  EXPECT_TRUE(batches[0].lines.empty());
  EXPECT_EQ(ids(batches[1].lines), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(batches[1].total_cents, 600);
  EXPECT_EQ(to_json_text(batches[0]),
            R"({"id":3,"date":"2024-01-31","account":"Bank","accountId":null,)"
            R"("totalCents":70,"recipient":"Conf","reference":"","notes":"",)"
            R"("status":"posted","lines":[]})");
}

// One bad row anywhere fails the whole list with the column's error text.
TEST_F(LoadersTest, ABadRowFailsTheWholeList) {
  // Each table gets more than one row, so a corrupted row need not be the first one read.
  exec(
      "INSERT INTO funds (name) VALUES ('A'), ('B'), ('C');"
      "INSERT INTO donors (name) VALUES ('D');"
      "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date) VALUES "
      "('w', '2024-01-07', '2024-01-13');"
      "INSERT INTO conference_remittance_batches (remittance_date, account, total_cents) "
      "VALUES ('2024-01-31', 'Bank', 10), ('2024-02-29', 'Bank', 10);"
      "INSERT INTO conference_remittances (batch_id, remittance_date, fund, account, "
      "amount_cents) VALUES (1, '2024-01-31', 'F', 'Bank', 10), (2, '2024-02-29', 'F', "
      "'Bank', 10);"
      "INSERT INTO expenses (expense_date, payee, fund, account, amount_cents) VALUES "
      "('2024-01-01', 'p', 'F', 'A', 1), ('2024-01-02', 'p', 'F', 'A', 2);");

  // expected_error is the exact text, naming the value's stored type, the column's position in the
  // row with id at 0 (is_default is 3 after id, name and description), and the column name.
  struct Case {
    const char* what;
    std::string corrupt;
    std::function<Status()> load;
    std::string expected_error;
  };
  // Keeps only the error text of any loader's Result, so loaders with different row types fit one
  // std::function<Status()>.
  auto status_of = [](auto r) -> Status {
    if (!r) return fail(r.error());
    return {};
  };
  // The last case corrupts a line of batch 1, which the newest-first order lists second, after
  // batch 2 from February.
  std::vector<Case> cases = {
      {"text in an integer flag", "UPDATE funds SET is_default = 'yes' WHERE name = 'B'",
       [&] { return status_of(load_funds_from_conn(db_)); },
       "Invalid column type Text at index: 3, name: is_default (expected Integer)"},
      {"invalid UTF-8 in a name", "UPDATE funds SET name = CAST(x'41ff' AS TEXT) WHERE id = 3",
       [&] { return status_of(load_funds_from_conn(db_)); },
       "Conversion error from type Text at index: 1, name: name, invalid utf-8 sequence"},
      {"real in an amount", "UPDATE expenses SET amount_cents = 1.5 WHERE id = 1",
       [&] { return status_of(load_expenses_from_conn(db_)); },
       "Invalid column type Real at index: 7, name: amount_cents (expected Integer)"},
      {"text in a nullable id", "UPDATE expenses SET fund_id = 'x' WHERE id = 2",
       [&] { return status_of(load_expenses_from_conn(db_)); },
       "Invalid column type Text at index: 4, name: fund_id (expected Integer)"},
      {"blob in a counted total",
       "UPDATE weekly_donation_batches SET counted_total_cents = x'00' WHERE id = 1",
       [&] { return status_of(load_weekly_batches_from_conn(db_)); },
       "Invalid column type Blob at index: 7, name: counted_total_cents (expected Integer)"},
      {"text in a line of the second batch",
       "UPDATE conference_remittances SET amount_cents = 'ten' WHERE id = 1",
       [&] { return status_of(load_conference_remittance_batches_from_conn(db_)); },
       "Invalid column type Text at index: 6, name: amount_cents (expected Integer)"},
  };
  exec("PRAGMA foreign_keys = OFF");  // lets an id column hold a text
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ROLLBACK TO undoes the case's corruption but leaves the savepoint open, and RELEASE then
    // closes it, so each case starts from the same clean rows.
    exec("SAVEPOINT corrupt");
    exec(c.corrupt);
    Status st = c.load();
    // A load that unexpectedly succeeds stops the loop at once; the savepoint is then left open
    // for the rest of this test only.
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), c.expected_error);
    exec("ROLLBACK TO corrupt");
    exec("RELEASE corrupt");
  }
}

// The database's own message is passed through unchanged as the loader's error.
TEST_F(LoadersTest, MissingTableFailsWithTheDatabaseText) {
  exec("DROP TABLE departments");
  auto departments = load_departments_from_conn(db_);
  ASSERT_FALSE(departments);
  EXPECT_EQ(departments.error(), "no such table: departments");
}

// Adds the profile row the snapshot needs, an active Admin 'ada', an inactive 'gone', and one
// inactive fund.
class SnapshotTest : public LoadersTest {
 protected:
  void SetUp() override {
    LoadersTest::SetUp();
    exec(
        "INSERT INTO church_profile (id, church_name, address, city, state, zip_code) VALUES "
        "(1, 'Grace', '1 Main', 'Town', 'TX', '75001');"
        "INSERT INTO users (full_name, username, password_hash, role, is_active) VALUES "
        "('Ada Admin', 'ada', 'h', 'Admin', 1), ('Gone', 'gone', 'h', 'Viewer', 0);"
        "INSERT INTO funds (name, is_active) VALUES ('Old', 0);");
  }
};

// The expected text fixes the order of the top-level keys. Profile columns left unset read as
// defaultLanguage "English" and dateFormat "Auto". The inactive fund is listed, and without a
// recovery key the value is null. The added lists are spliced in before the closing brace.
TEST_F(SnapshotTest, KeysInOrderWithDepartmentsAndNullRecoveryKey) {
  auto snap = snapshot_json_text(db_, "ada", "0f2c7a8e-1111-4222-8333-444455556666");
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(*snap,
            R"({"churchProfile":{"churchName":"Grace","address":"1 Main","city":"Town",)"
            R"("state":"TX","zipCode":"75001","phone":"","email":"",)"
            R"("defaultLanguage":"English","dateFormat":"Auto","logoPath":""},)"
            R"("user":{"fullName":"Ada Admin","username":"ada","role":"Admin"},)"
            R"("sessionToken":"0f2c7a8e-1111-4222-8333-444455556666","recoveryKey":null,)"
            R"("donors":[],"donations":[],"expenses":[],"internalTransfers":[],)"
            R"("conferenceRemittances":[],"conferenceRemittanceBatches":[],)"
            R"("funds":[{"id":1,"name":"Old","description":"","isDefault":false,)"
            R"("fundScope":"local","status":"Inactive"}],"accounts":[],"weeklyBatches":[],)"
            R"("departments":[{"id":5,"name":"Building","description":"Building and )"
            R"(maintenance","status":"Active"},{"id":4,"name":"Children","description":)"
            R"("Children department","status":"Active"},{"id":1,"name":"General",)"
            R"("description":"General church operations","status":"Active"},{"id":2,)"
            R"("name":"Missions","description":"Missions department","status":"Active"},)"
            R"({"id":3,"name":"Youth","description":"Youth department","status":"Active"}])" +
                pennaroy::testing::added_lists_text(db_) + "}");
}

// 'gone' is inactive, 'Ada' differs only in case, and 'nobody' and '' match no one: each gives the
// same no-rows error, so the user lookup takes only an active user with the exact username.
TEST_F(SnapshotTest, FailsWholeWhenTheUserOrProfileIsMissingOrAListFails) {
  for (const char* name : {"gone", "Ada", "nobody", ""}) {
    auto snap = snapshot_json_text(db_, name, "t");
    ASSERT_FALSE(snap) << name;
    EXPECT_EQ(snap.error(), "Query returned no rows") << name;
  }
  // A text in an integer column of one account fails the whole snapshot with the accounts loader's
  // text.
  exec("INSERT INTO accounts (name, opening_balance_cents) VALUES ('Bank', 'lots')");
  auto broken = snapshot_json_text(db_, "ada", "t");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(),
            "Invalid column type Text at index: 3, name: opening_balance_cents (expected "
            "Integer)");
  // The bad account is removed together with the profile, so the only remaining failure is the
  // missing profile.
  exec("DELETE FROM accounts; DELETE FROM church_profile");
  auto no_profile = snapshot_json_text(db_, "ada", "t");
  ASSERT_FALSE(no_profile);
  EXPECT_EQ(no_profile.error(), "Query returned no rows");
}

// A fixed token lets the expected text embed it; the snapshot writes the token back as given.
constexpr const char* kToken = "0f2c7a8e-1111-4222-8333-444455556666";

// The sign-in snapshot written as JSON text straight from the list
// statements: one small church with every kind of row against its
// hand-written answer, the lists against their own loaders past the size
// where the text is reserved, and the failures that answer nothing but
// their error text.
class SnapshotText : public LoadersTest {
 protected:
  // A church with a row of every kind the snapshot shows: texts with quotes,
  // a backslash, line breaks, tabs and letters outside ASCII; absent ids;
  // inactive master rows (shown) and voided movements (never shown).
  void fill_church() {
    // SQL string literals do not read backslash escapes: the C++ "\\" puts one backslash into the
    // stored address, '' stores one quote, and char(10) and char(9) build the newline and the tab.
    exec(
        "INSERT INTO church_profile (id, church_name, address, city, state, zip_code, phone, "
        "email, default_language, date_format, logo_path) VALUES (1, 'Iglesia \"Fe\" de "
        "Ñuñoa', 'Av. 5 \\ piso 2', 'São Paulo', 'SP', '01000-000', '+55 11', 'fe@x.org', "
        "'Spanish', 'DD/MM/YYYY', 'logo.png');"
        "INSERT INTO users (full_name, username, password_hash, role, is_active) VALUES "
        "('José \"Pepe\" Núñez', 'jose', 'h', 'Treasurer', 1), ('Gone', 'gone', 'h', "
        "'Viewer', 0);"
        "INSERT INTO funds (name, description, is_default, fund_scope, is_active) VALUES "
        "('General', '', 1, 'conference', 1), ('Misiones', 'Año 2024', 0, 'local', 1), "
        "('old', '', 0, 'local', 0);"
        "INSERT INTO accounts (name, account_type, opening_balance_cents, description, "
        "is_active) VALUES ('Banco', 'Checking', 10000, '', 1), ('caja', 'Cash', -250, "
        "'cajón', 0);"
        "INSERT INTO donors (name, email, phone, preferred_language, is_active) VALUES "
        "('Zoë', 'z@x', '', 'Spanish', 1), ('ana \"la\" O''Neil', '', '555', 'English', 0);"
        "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, "
        "deposit_date, status, notes, counted_total_cents, close_notes, closed_at) VALUES "
        "('Semana 1', '2024-01-07', '2024-01-13', '2024-01-15', 'closed', 'línea1' || "
        "char(10) || 'línea2', 1600, 'ok', '2024-01-15 10:00:00');"
        "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, "
        "account, account_id, amount_cents, reference, status) VALUES "
        "('2024-01-08', 1, 1, 'General', 1, 'Banco', 1, 1000, 'sobre #1', 'posted'), "
        "('2024-01-09', 2, NULL, 'Misiones', NULL, 'Banco', NULL, 700, '', 'posted'), "
        "('2024-01-10', 1, 1, 'General', 1, 'Banco', 1, 999, 'void', 'voided'), "
        "('2024-01-08', 2, 1, 'General', 1, 'Banco', 1, 500, 'tab' || char(9) || 'here', "
        "'posted');"
        "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id, "
        "amount_cents, category, reference, notes, status) VALUES "
        "('2024-02-01', 'Luz & Agua \"SA\"', 'General', 1, 'Banco', 1, 4500, 'Servicios', "
        "'F-1', '', 'posted'), "
        "('2024-02-03', 'voided payee', 'General', 1, 'Banco', 1, 10, '', '', '', 'voided'), "
        "('2024-02-01', 'Pan', 'Misiones', NULL, 'caja', 2, 120, '', '', 'naïve', 'posted');"
        "INSERT INTO internal_transfers (transfer_date, from_fund, from_fund_id, to_fund, "
        "to_fund_id, from_account, from_account_id, to_account, to_account_id, amount_cents, "
        "reference, notes, status) VALUES "
        "('2024-03-01', 'General', 1, 'Misiones', 2, 'Banco', 1, 'caja', 2, 300, 'T1', "
        "'mover', 'posted'), "
        "('2024-03-02', 'General', 1, 'Misiones', 2, 'Banco', 1, 'caja', 2, 5, '', '', "
        "'voided');"
        "INSERT INTO conference_remittance_batches (remittance_date, account, account_id, "
        "total_cents, recipient, reference, notes, status) VALUES "
        "('2024-04-30', 'Banco', 1, 800, 'Asociación', 'R-1', '', 'posted'), "
        "('2024-05-31', 'Banco', 1, 40, 'Asociación', '', '', 'voided');"
        "INSERT INTO conference_remittances (batch_id, remittance_date, fund, fund_id, "
        "account, account_id, amount_cents, recipient, reference, notes, status) VALUES "
        "(1, '2024-04-30', 'General', 1, 'Banco', 1, 500, 'Asociación', 'R-1', '', "
        "'posted'), "
        "(1, '2024-04-30', 'Misiones', 2, 'Banco', 1, 300, 'Asociación', 'R-1', '', "
        "'posted'), "
        "(1, '2024-04-30', 'old', 3, 'Banco', 1, 7, 'Asociación', 'R-1', '', 'voided'), "
        "(NULL, '2024-05-15', 'General', NULL, 'Banco', NULL, 50, 'Conf', '', '', "
        "'posted'), "
        "(2, '2024-05-31', 'General', 1, 'Banco', 1, 40, 'Asociación', '', '', 'voided');");
  }
};

// Expected escapes: quotes as \", the backslash as \\, tab as \t and newline as \n. Letters
// outside ASCII stay raw UTF-8. ana's total is 700 + 500 = 1200, and Zoë's is 1000, since the 999
// is voided. Expenses 3 and 1 share a date, so 3 comes first.
TEST_F(SnapshotText, EveryKindOfRowGivesExactlyTheExpectedText) {
  fill_church();
  auto text = snapshot_json_text(db_, "jose", kToken);
  ASSERT_TRUE(text) << text.error();
  const std::string expected =
      R"({"churchProfile":{"churchName":"Iglesia \"Fe\" de Ñuñoa",)"
      R"("address":"Av. 5 \\ piso 2","city":"São Paulo","state":"SP","zipCode":"01000-000",)"
      R"("phone":"+55 11","email":"fe@x.org","defaultLanguage":"Spanish",)"
      R"("dateFormat":"DD/MM/YYYY","logoPath":"logo.png"},)"
      R"("user":{"fullName":"José \"Pepe\" Núñez","username":"jose","role":"Treasurer"},)"
      R"("sessionToken":"0f2c7a8e-1111-4222-8333-444455556666","recoveryKey":null,)"
      // Donors by name ignoring case; totals of posted donations only.
      R"("donors":[{"id":2,"name":"ana \"la\" O'Neil","email":"","phone":"555",)"
      R"("preferredLanguage":"English","yearTotalCents":1200,"status":"Inactive"},)"
      R"({"id":1,"name":"Zoë","email":"z@x","phone":"","preferredLanguage":"Spanish",)"
      R"("yearTotalCents":1000,"status":"Active"}],)"
      // Newest first, the higher id first on the same day; donation 3 is voided.
      R"("donations":[{"id":2,"date":"2024-01-09","donorId":2,"weeklyBatchId":null,)"
      R"("donor":"ana \"la\" O'Neil","fund":"Misiones","fundId":null,"account":"Banco",)"
      R"("accountId":null,"amountCents":700,"reference":""},)"
      R"({"id":4,"date":"2024-01-08","donorId":2,"weeklyBatchId":1,)"
      R"("donor":"ana \"la\" O'Neil","fund":"General","fundId":1,"account":"Banco",)"
      R"("accountId":1,"amountCents":500,"reference":"tab\there"},)"
      R"({"id":1,"date":"2024-01-08","donorId":1,"weeklyBatchId":1,"donor":"Zoë",)"
      R"("fund":"General","fundId":1,"account":"Banco","accountId":1,"amountCents":1000,)"
      R"("reference":"sobre #1"}],)"
      R"("expenses":[{"id":3,"date":"2024-02-01","payee":"Pan","fund":"Misiones",)"
      R"("fundId":null,"account":"caja","accountId":2,"amountCents":120,"category":"",)"
      R"("reference":"","notes":"naïve"},{"id":1,"date":"2024-02-01",)"
      R"("payee":"Luz & Agua \"SA\"","fund":"General","fundId":1,"account":"Banco",)"
      R"("accountId":1,"amountCents":4500,"category":"Servicios","reference":"F-1",)"
      R"("notes":""}],)"
      R"("internalTransfers":[{"id":1,"date":"2024-03-01","fromFund":"General",)"
      R"("fromFundId":1,"toFund":"Misiones","toFundId":2,"fromAccount":"Banco",)"
      R"("fromAccountId":1,"toAccount":"caja","toAccountId":2,"amountCents":300,)"
      R"("reference":"T1","notes":"mover"}],)"
      R"("conferenceRemittances":[{"id":4,"date":"2024-05-15","fund":"General",)"
      R"("fundId":null,"account":"Banco","accountId":null,"amountCents":50,)"
      R"("recipient":"Conf","reference":"","notes":"","status":"posted"},)"
      R"({"id":2,"date":"2024-04-30","fund":"Misiones","fundId":2,"account":"Banco",)"
      R"("accountId":1,"amountCents":300,"recipient":"Asociación","reference":"R-1",)"
      R"("notes":"","status":"posted"},{"id":1,"date":"2024-04-30","fund":"General",)"
      R"("fundId":1,"account":"Banco","accountId":1,"amountCents":500,)"
      R"("recipient":"Asociación","reference":"R-1","notes":"","status":"posted"}],)"
      // The batch's posted lines, oldest first.
      R"("conferenceRemittanceBatches":[{"id":1,"date":"2024-04-30","account":"Banco",)"
      R"("accountId":1,"totalCents":800,"recipient":"Asociación","reference":"R-1",)"
      R"("notes":"","status":"posted","lines":[{"id":1,"date":"2024-04-30",)"
      R"("fund":"General","fundId":1,"account":"Banco","accountId":1,"amountCents":500,)"
      R"("recipient":"Asociación","reference":"R-1","notes":"","status":"posted"},)"
      R"({"id":2,"date":"2024-04-30","fund":"Misiones","fundId":2,"account":"Banco",)"
      R"("accountId":1,"amountCents":300,"recipient":"Asociación","reference":"R-1",)"
      R"("notes":"","status":"posted"}]}],)"
      R"("funds":[{"id":1,"name":"General","description":"","isDefault":true,)"
      R"("fundScope":"conference","status":"Active"},{"id":2,"name":"Misiones",)"
      R"("description":"Año 2024","isDefault":false,"fundScope":"local",)"
      R"("status":"Active"},{"id":3,"name":"old","description":"","isDefault":false,)"
      R"("fundScope":"local","status":"Inactive"}],)"
      R"("accounts":[{"id":1,"name":"Banco","accountType":"Checking",)"
      R"("openingBalanceCents":10000,"status":"Active","description":""},{"id":2,)"
      R"("name":"caja","accountType":"Cash","openingBalanceCents":-250,)"
      R"("status":"Inactive","description":"cajón"}],)"
      // 1,000 + 500 posted in the batch (the voided 999 is not counted), 1,600 counted.
      R"("weeklyBatches":[{"id":1,"title":"Semana 1","weekStartDate":"2024-01-07",)"
      R"("weekEndDate":"2024-01-13","depositDate":"2024-01-15","status":"closed",)"
      R"("notes":"línea1\nlínea2","totalCents":1500,"countedTotalCents":1600,)"
      R"("differenceCents":100,"closedAt":"2024-01-15 10:00:00","closeNotes":"ok"}],)"
      R"("departments":[{"id":5,"name":"Building","description":"Building and )"
      R"(maintenance","status":"Active"},{"id":4,"name":"Children","description":)"
      R"("Children department","status":"Active"},{"id":1,"name":"General",)"
      R"("description":"General church operations","status":"Active"},{"id":2,)"
      R"("name":"Missions","description":"Missions department","status":"Active"},)"
      R"({"id":3,"name":"Youth","description":"Youth department","status":"Active"}])" +
      pennaroy::testing::added_lists_text(db_) + "}";
  // Compared byte for byte, so key order, spacing and escaping are all fixed.
  EXPECT_EQ(*text, expected);

  // First-run setup's answer differs only in the recovery key, given in clear.
  auto with_key = snapshot_json_text(db_, "jose", kToken, std::string("ABCD-EFGH-\"K\""));
  // Passing a recovery key must change only that member, and the quotes inside it are escaped like
  // any other text.
  ASSERT_TRUE(with_key) << with_key.error();
  std::string expected_with_key = expected;
  const std::string null_key = R"("recoveryKey":null)";
  // Replaces just the one "recoveryKey":null member of the hand-written text, so the rest of the
  // expected snapshot is shared with the check above.
  expected_with_key.replace(expected_with_key.find(null_key), null_key.size(),
                            R"("recoveryKey":"ABCD-EFGH-\"K\"")");
  EXPECT_EQ(*with_key, expected_with_key);
}

// Past the first rows the text is reserved from their size: every list
// written row by row still answers exactly its loader's list, in long lists
// too (with voided rows between the posted ones and rows of varied length).
TEST_F(SnapshotText, EveryListIsItsLoadersListAlsoWhenLong) {
  fill_church();
  // Of 300 donations, every tenth is voided: 30 voided and 270 posted. Of 150 expenses, i % 7 == 0
  // voids 21 and leaves 129. References and notes vary in length (i % 27 and i % 20 characters),
  // and all dates fall in 2023, before the rows of fill_church.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO donations (donation_date, donor_id, weekly_batch_id, fund, fund_id, "
      "account, account_id, amount_cents, reference, status) SELECT "
      "printf('2023-%02d-%02d', 1 + i % 12, 1 + i % 28), 1 + i % 2, "
      "CASE WHEN i % 3 = 0 THEN 1 END, 'General', 1, 'Banco', 1, i * 7, "
      "substr('abcdefghijklmnopqrstuvwxyz', 1, i % 27), "
      "CASE WHEN i % 10 = 0 THEN 'voided' ELSE 'posted' END FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
      "INSERT INTO expenses (expense_date, payee, fund, account, amount_cents, notes, status) "
      "SELECT printf('2023-%02d-01', 1 + i % 12), 'payee ' || i, 'General', 'Banco', i, "
      "substr('ñandú ñandú ñandú ñandú', 1, i % 20), "
      "CASE WHEN i % 7 = 0 THEN 'voided' ELSE 'posted' END FROM n;");
  auto text = snapshot_json_text(db_, "jose", kToken);
  ASSERT_TRUE(text) << text.error();
  // ordered_json keeps each row's members in their written order, so a list written back out can
  // be compared as text with its loader's list.
  const auto snapshot = nlohmann::ordered_json::parse(*text);

  // A failed loader marks the test and yields "", so the comparison below fails too instead of
  // reading an empty Result.
  auto as_text = [](auto loaded) {
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? list_json_text(*loaded) : std::string();
  };
  const std::vector<std::pair<const char*, std::function<std::string()>>> lists = {
      {"donors", [&] { return as_text(load_donors_from_conn(db_)); }},
      {"donations", [&] { return as_text(load_donations_from_conn(db_)); }},
      {"expenses", [&] { return as_text(load_expenses_from_conn(db_)); }},
      {"internalTransfers", [&] { return as_text(load_internal_transfers_from_conn(db_)); }},
      {"conferenceRemittances",
       [&] { return as_text(load_conference_remittances_from_conn(db_)); }},
      {"conferenceRemittanceBatches",
       [&] { return as_text(load_conference_remittance_batches_from_conn(db_)); }},
      {"funds", [&] { return as_text(load_funds_from_conn(db_)); }},
      {"accounts", [&] { return as_text(load_accounts_from_conn(db_)); }},
      {"weeklyBatches", [&] { return as_text(load_weekly_batches_from_conn(db_)); }},
      {"departments", [&] { return as_text(load_departments_from_conn(db_)); }},
  };
  for (const auto& [key, loaded] : lists) {
    SCOPED_TRACE(key);
    // The snapshot's list must equal its loader's whole list, including order and every escaped
    // character.
    EXPECT_EQ(to_json_text(snapshot.at(key)), loaded());
  }
  // 3 posted donations from fill_church plus 270 posted generated ones; the voided rows never
  // appear.
  EXPECT_EQ(snapshot["donations"].size(), 3u + 270u);
  // 2 posted expenses from fill_church plus 129 generated.
  EXPECT_EQ(snapshot["expenses"].size(), 2u + 129u);
}

// A failure anywhere answers its error text and no snapshot at all: the
// profile, the user, a list at the start, a long list past its reserved
// rows, the list read whole, or the very last list.
TEST_F(SnapshotText, TheFirstFailureIsTheWholeAnswer) {
  // 100 donations dated 2020 are older than every other row, so under newest-first order they come
  // last, far into the list.
  fill_church();
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
      "INSERT INTO donations (donation_date, donor_id, fund, account, amount_cents) "
      "SELECT printf('2020-01-%02d', 1 + i % 28), 1, 'General', 'Banco', i FROM n;");
  struct Case {
    const char* what;
    std::string user;
    std::string corrupt;
    std::string error;
  };
  // A username in another case ('JOSE') is refused just like an unknown one. The last case drops
  // the table read by the final list, so a failure after every other list has been written still
  // leaves no snapshot.
  const Case cases[] = {
      {"unknown user", "nobody", "", "Query returned no rows"},
      {"inactive user", "gone", "", "Query returned no rows"},
      {"user name in another case", "JOSE", "", "Query returned no rows"},
      {"no profile", "jose", "DELETE FROM church_profile", "Query returned no rows"},
      {"invalid UTF-8 in a donor's name", "jose",
       "UPDATE donors SET name = CAST(x'41ff' AS TEXT) WHERE id = 2",
       "Conversion error from type Text at index: 1, name: name, invalid utf-8 sequence"},
      // The oldest donation comes last, far past the rows the reservation samples.
      {"text in the oldest donation's fund id", "jose",
       "UPDATE donations SET fund_id = 'x' WHERE id = (SELECT id FROM donations "
       "ORDER BY donation_date, id LIMIT 1)",
       "Invalid column type Text at index: 6, name: fund_id (expected Integer)"},
      {"text in a remittance batch's total", "jose",
       "UPDATE conference_remittance_batches SET total_cents = 'x' WHERE id = 1",
       "Invalid column type Text at index: 4, name: total_cents (expected Integer)"},
      {"the last list's table missing", "jose", "DROP TABLE departments",
       "no such table: departments"},
  };
  exec("PRAGMA foreign_keys = OFF");  // lets an id column hold a text
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("SAVEPOINT corrupt");
    if (!c.corrupt.empty()) exec(c.corrupt);
    // A recovery key is passed as in first-run setup; even then a failure answers only the error
    // text.
    auto text = snapshot_json_text(db_, c.user, kToken, std::string("KEY"));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), c.error);
    exec("ROLLBACK TO corrupt");
    exec("RELEASE corrupt");
  }
  // After every rollback the same call succeeds, which shows each corruption was undone and did
  // not leak into later cases.
  EXPECT_TRUE(snapshot_json_text(db_, "jose", kToken));
}

// The list commands through the dispatcher, with their gates.
class NoApp : public AppHandle {
 public:
  // The list commands pass their tests with this handle, so they do not need the application's
  // data folder.
  Result<fs::path> app_data_dir() const override { return fail("no data folder"); }
  // Does nothing, so no command reached here can end the test process.
  void exit(int) override {}
};

// The clock is the fixture's now_, so a test moves session time by changing it. Sessions are
// opened straight in the session map, without passwords, for an Admin, a Treasurer and a Viewer.
// Vi is inactive in users but still holds an open session.
class ListCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before open_session, so every session's expiry is computed from now_. TearDown clears
    // it, so other tests use the real clock again.
    set_clock_source_for_testing([this] { return now_; });
    auto opened = Db::open(dir_.path() / "brackwold.sqlite3");
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(init_database(*opened));
    ASSERT_TRUE(opened->exec(
        "INSERT INTO users (full_name, username, password_hash, role, is_active) VALUES "
        "('Ada', 'ada', 'h', 'Admin', 1), ('Tom', 'tom', 'h', 'Treasurer', 1), "
        "('Vi', 'vi', 'h', 'Viewer', 0);"
        "INSERT INTO funds (name, is_active) VALUES ('Tithe', 1), ('Old', 0);"));
    // AppState takes over the migrated connection; the journal folder path is handed over but not
    // created here.
    state_ = std::make_unique<AppState>(std::move(*opened), dir_.path() / ".audit-journal");
    admin_ = *open_session(state_->sessions, "ada", "Admin");
    treasurer_ = *open_session(state_->sessions, "tom", "Treasurer");
    viewer_ = *open_session(state_->sessions, "vi", "Viewer");
  }
  void TearDown() override { set_clock_source_for_testing({}); }

  // command_handler answers nullopt for a name it does not know; the substitute failure keeps the
  // test running after the EXPECT has recorded it.
  CommandAnswer call(const std::string& name, const nlohmann::json& args) {
    CommandContext ctx{*state_, app_, nullptr};
    auto answer = command_handler(name, args, ctx);
    EXPECT_TRUE(answer.has_value()) << name;
    return answer.value_or(CommandAnswer::failure("not found"));
  }
  CommandAnswer call_with(const std::string& name, const std::string& token) {
    return call(name, nlohmann::json{{"sessionToken", token}});
  }
  // Reads expires_at under the sessions lock. 0 means the token is no longer in the map.
  std::uint64_t expiry_of(const std::string& token) {
    auto map = state_->sessions.lock();
    auto it = (*map)->find(token);
    return it == (*map)->end() ? 0 : it->second.expires_at;
  }

  // Sessions slide to 1800 seconds past the last use, so one opened here expires at 1'700'001'800.
  std::int64_t now_ = 1'700'000'000;
  TempDir dir_;
  NoApp app_;
  std::unique_ptr<AppState> state_;
  std::string admin_, treasurer_, viewer_;
};

// list_users is left out because it needs the Admin role; it is tested on its own below.
const char* const kListCommands[] = {
    "list_funds",
    "list_accounts",
    "list_donors",
    "list_donations",
    "list_expenses",
    "list_internal_transfers",
    "list_weekly_batches",
    "list_conference_remittances",
    "list_conference_remittance_batches",
};

// For each list command the Viewer gets the same text as the Admin. Funds come by name, so the
// inactive 'Old' precedes 'Tithe'.
TEST_F(ListCommandsTest, ViewerReadsEveryListButUsersSameAsAdmin) {
  for (const char* name : kListCommands) {
    SCOPED_TRACE(name);
    CommandAnswer as_viewer = call_with(name, viewer_);
    CommandAnswer as_admin = call_with(name, admin_);
    ASSERT_TRUE(as_viewer.ok) << as_viewer.error;
    ASSERT_TRUE(as_admin.ok) << as_admin.error;
    EXPECT_EQ(as_viewer.json, as_admin.json);
  }
  EXPECT_EQ(call_with("list_funds", viewer_).json,
            R"([{"id":2,"name":"Old","description":"","isDefault":false,"fundScope":"local",)"
            R"("status":"Inactive"},{"id":1,"name":"Tithe","description":"",)"
            R"("isDefault":false,"fundScope":"local","status":"Active"}])");
  EXPECT_EQ(call_with("list_expenses", viewer_).json, "[]");
  CommandAnswer users = call_with("list_users", admin_);
  ASSERT_TRUE(users.ok) << users.error;
  // The Admin's user list includes the inactive Viewer, with isActive false.
  EXPECT_NE(users.json.find(R"("username":"vi","role":"Viewer","isActive":false)"),
            std::string::npos);
}

// After 600 seconds a refused list_users still moves each session's expiry to now_ + 1800, so the
// session is refreshed before the role is checked.
TEST_F(ListCommandsTest, ListUsersRefusesOtherRolesButStillSlidesTheirSession) {
  now_ += 600;
  for (const std::string& token : {treasurer_, viewer_}) {
    CommandAnswer answer = call_with("list_users", token);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "Permission denied. This action requires Admin role.");
    EXPECT_EQ(expiry_of(token), static_cast<std::uint64_t>(now_ + 1800));
  }
}

TEST_F(ListCommandsTest, BadTokensAreRefusedBeforeTheDatabase) {
  // A poisoned database lock shows that a refused call never reached it.
  {
    // The guard is poisoned and released when the block ends, so a command that did reach the
    // database would find the poisoned lock and not its rows.
    auto guard = state_->db.lock();
    ASSERT_TRUE(guard);
    guard->poison();
  }
  // Expiry was 1'700'000'000 + 1800, and now_ reaches exactly that second, so a session at its
  // expiry second already counts as lapsed.
  now_ += 1800;  // every session has lapsed
  // Empty, blank, unknown and lapsed tokens all get the same text, so the answer does not tell
  // which of them was sent.
  for (const std::string& token :
       {std::string(), std::string("  "), std::string("not-a-session"), admin_}) {
    CommandAnswer answer = call_with("list_funds", token);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "Session expired. Please sign in again.");
  }
  EXPECT_EQ(expiry_of(admin_), 0u);  // the lapsed session was removed
}

// The block releases the guard before the call; the poisoned lock's text becomes the command's
// error unchanged.
TEST_F(ListCommandsTest, PoisonedDatabaseLockIsReported) {
  {
    auto guard = state_->db.lock();
    ASSERT_TRUE(guard);
    guard->poison();
  }
  CommandAnswer answer = call_with("list_donors", admin_);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "poisoned lock: another task failed inside");
}

// A missing sessionToken and a numeric one are refused while the arguments are read, and the error
// names the key. The Admin session's expiry stays what it was even though the clock moved on.
TEST_F(ListCommandsTest, ArgumentErrorsStopBeforeTheGate) {
  std::uint64_t before = expiry_of(admin_);
  now_ += 100;
  CommandAnswer missing = call("list_funds", nlohmann::json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("sessionToken"), std::string::npos) << missing.error;
  CommandAnswer number = call("list_users", nlohmann::json{{"sessionToken", 5}});
  EXPECT_FALSE(number.ok);
  EXPECT_NE(number.error.find("sessionToken"), std::string::npos) << number.error;
  EXPECT_EQ(expiry_of(admin_), before);
  // Extra keys are ignored.
  CommandAnswer extra =
      call("list_funds", nlohmann::json{{"sessionToken", admin_}, {"other", true}});
  EXPECT_TRUE(extra.ok) << extra.error;
}

// The bad fund row is written inside its own block, so the guard is released before list_funds
// takes the lock; the loader's error text then becomes the answer.
TEST_F(ListCommandsTest, LoaderErrorIsTheAnswer) {
  {
    auto conn = state_->db.lock();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->exec("INSERT INTO funds (name, is_default) VALUES ('Bad', 'x')"));
  }
  CommandAnswer answer = call_with("list_funds", admin_);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error,
            "Invalid column type Text at index: 3, name: is_default (expected Integer)");
}

}  // namespace
}  // namespace pennaroy
