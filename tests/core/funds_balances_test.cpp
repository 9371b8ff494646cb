// Balances as of a date and the sufficiency checks, against a small ledger
// whose every figure is worked out by hand below.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "access_test_support.h"
#include "ledger/balances.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

// Funds: 1 General, 2 Missions (conference), 3 Youth (archived).
// Accounts: 1 Checking (opening 100.00), 2 Savings (opening -5.00),
// 3 Cash (archived, opening 25.00).
//
// Movements (ids per table; "legacy" rows carry no id, only a name):
//   donations    1  01-05  General/1     Checking/1    500.00
//                2  01-20  Missions/2    Savings/2     200.00
//                3  02-01  legacy General legacy Checking  70.00
//                4  02-10  General/1     Checking/1    999.99  voided
//                5  02-15  Missions/2 named "General", Savings/2 named "Checking"  30.00
//                6  03-01  legacy "Old General"  legacy "Old Checking"  40.00
//                7  01-01  Youth/3       Checking/1      3.00
//   expenses     1  01-10  General/1     Checking/1    120.00
//                2  02-05  General/1     Savings/2      50.00
//                3  02-20  Missions/2    Checking/1     10.00  voided
//                4  03-10  legacy General legacy Checking  25.00
//   transfers    1  01-25  General/1 -> Missions/2, Checking/1 -> Savings/2   80.00
//                2  02-28  Missions/2 -> General/1, Savings/2 -> Checking/1   15.00
//                3  03-05  General -> Missions, Checking -> Savings  77.77  voided
//   remittances  1  02-25  Missions/2    Savings/2     100.00
//                2  03-15  Missions/2    Checking/1      6.00
//                3  03-20  Missions/2    Savings/2       4.44  voided
class Ledger : public AccessFixture {
 protected:
  void SetUp() override {
    AccessFixture::SetUp();
    exec(R"SQL(
      INSERT INTO funds (name, fund_scope, is_active) VALUES
        ('General', 'local', 1), ('Missions', 'conference', 1), ('Youth', 'local', 0);
      INSERT INTO accounts (name, opening_balance_cents, is_active) VALUES
        ('Checking', 10000, 1), ('Savings', -500, 1), ('Cash', 2500, 0);
      INSERT INTO donors (name) VALUES ('Rosa');
      INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, account_id,
                             amount_cents, status) VALUES
        ('2024-01-05', 1, 'General', 1, 'Checking', 1, 50000, 'posted'),
        ('2024-01-20', 1, 'Missions', 2, 'Savings', 2, 20000, 'posted'),
        ('2024-02-01', 1, 'General', NULL, 'Checking', NULL, 7000, 'posted'),
        ('2024-02-10', 1, 'General', 1, 'Checking', 1, 99999, 'voided'),
        ('2024-02-15', 1, 'General', 2, 'Checking', 2, 3000, 'posted'),
        ('2024-03-01', 1, 'Old General', NULL, 'Old Checking', NULL, 4000, 'posted'),
        ('2024-01-01', 1, 'Youth', 3, 'Checking', 1, 300, 'posted');
      INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id,
                            amount_cents, status) VALUES
        ('2024-01-10', 'Power', 'General', 1, 'Checking', 1, 12000, 'posted'),
        ('2024-02-05', 'Books', 'General', 1, 'Savings', 2, 5000, 'posted'),
        ('2024-02-20', 'Trip', 'Missions', 2, 'Checking', 1, 1000, 'voided'),
        ('2024-03-10', 'Paint', 'General', NULL, 'Checking', NULL, 2500, 'posted');
      INSERT INTO internal_transfers (transfer_date, from_fund, from_fund_id, to_fund, to_fund_id,
                                      from_account, from_account_id, to_account, to_account_id,
                                      amount_cents, status) VALUES
        ('2024-01-25', 'General', 1, 'Missions', 2, 'Checking', 1, 'Savings', 2, 8000, 'posted'),
        ('2024-02-28', 'Missions', 2, 'General', 1, 'Savings', 2, 'Checking', 1, 1500, 'posted'),
        ('2024-03-05', 'General', 1, 'Missions', 2, 'Checking', 1, 'Savings', 2, 7777, 'voided');
      INSERT INTO conference_remittances (remittance_date, fund, fund_id, account, account_id,
                                          amount_cents, status) VALUES
        ('2024-02-25', 'Missions', 2, 'Savings', 2, 10000, 'posted'),
        ('2024-03-15', 'Missions', 2, 'Checking', 1, 600, 'posted'),
        ('2024-03-20', 'Missions', 2, 'Savings', 2, 444, 'voided');
    )SQL");
  }

  const LedgerFundRef general{1, "General", "local"};
  const LedgerFundRef missions{2, "Missions", "conference"};
  const LedgerFundRef youth{3, "Youth", "local"};
  const LedgerAccountRef checking{1, "Checking"};
  const LedgerAccountRef savings{2, "Savings"};
  const LedgerAccountRef cash{3, "Cash"};

  std::string fund(const LedgerFundRef& f, const std::string& date,
                   std::optional<std::int64_t> leave_out = std::nullopt) {
    auto db = state().db.lock();
    auto b = available_fund_balance_for_expense_cents(**db, f, date, leave_out);
    return b ? std::to_string(*b) : b.error();
  }
  std::string account(const LedgerAccountRef& a, const std::string& date,
                      std::optional<std::int64_t> leave_out = std::nullopt) {
    auto db = state().db.lock();
    auto b = available_account_balance_for_expense_cents(**db, a, date, leave_out);
    return b ? std::to_string(*b) : b.error();
  }
  template <class F>
  std::string check(F&& f) {
    auto db = state().db.lock();
    Status st = f(**db);
    return st ? "ok" : st.error();
  }
};

TEST_F(Ledger, BalancesAsOfDates) {
  struct Case {
    const char* date;
    const char* general;
    const char* missions;
    const char* checking;
    const char* savings;
  };
  // General:  +500 (01-05) -120 (01-10) -80 out (01-25) | +70 legacy (02-01) -50 (02-05)
  //           +15 in (02-28) | -25 legacy (03-10)
  // Missions: +200 (01-20) +80 in (01-25) | +30 (02-15) -100 rem (02-25) -15 out (02-28)
  //           | -6 rem (03-15)
  // Checking: 100 +500 +3 (Youth, 01-01) -120 -80 | +70 +15 | -25 -6
  // Savings:  -5 +200 +80 | +30 -50 -100 -15
  const std::vector<Case> cases = {
      {"2023-12-31", "0", "0", "10000", "-500"},
      {"2024-01-01", "0", "0", "10300", "-500"},
      {"2024-01-05", "50000", "0", "60300", "-500"},
      {"2024-01-31", "30000", "28000", "40300", "27500"},
      {"2024-02-28", "33500", "19500", "48800", "14000"},
      {"2024-12-31", "31000", "18900", "45700", "14000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fund(general, c.date), c.general) << c.date;
    EXPECT_EQ(fund(missions, c.date), c.missions) << c.date;
    EXPECT_EQ(account(checking, c.date), c.checking) << c.date;
    EXPECT_EQ(account(savings, c.date), c.savings) << c.date;
  }
  // An archived fund still has a balance; an archived account has none.
  EXPECT_EQ(fund(youth, "2024-12-31"), "300");
  EXPECT_EQ(account(cash, "2024-12-31"), "Account was not found or is inactive.");
}

// Legacy rows follow the fund's current name; rows with an id follow the id.
TEST_F(Ledger, LegacyRowsMatchTheCurrentNameOnly) {
  exec("UPDATE funds SET name = 'General Fund' WHERE id = 1");
  const LedgerFundRef renamed{1, "General Fund", "local"};
  // 31000 without the legacy donation (+70) and expense (-25).
  EXPECT_EQ(fund(renamed, "2024-12-31"), "26500");
  // A ref naming "Old General" by another id picks up the legacy row of that
  // name, never the row with id 2 that is named "General".
  EXPECT_EQ(fund({9, "Old General", "local"}, "2024-12-31"), "4000");
}

TEST_F(Ledger, CheckRefusalsNameTheStoredRecordAndBothAmounts) {
  struct Case {
    std::string answer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // Equal passes, one cent more does not.
      {check([&](Db& db) {
         return ensure_fund_balance_for_expense(db, general, "2024-01-31", 30000, std::nullopt);
       }),
       "ok"},
      {check([&](Db& db) {
         return ensure_fund_balance_for_expense(db, general, "2024-01-31", 30001, std::nullopt);
       }),
       "Insufficient expense fund balance for General. Available: $300.00. Requested: $300.01."},
      // Expense 1 left out of the expense sum only: transfer 1 (same id) still counts.
      {check([&](Db& db) {
         return ensure_fund_balance_for_expense(db, general, "2024-01-31", 42000, 1);
       }),
       "ok"},
      {check([&](Db& db) {
         return ensure_fund_balance_for_expense(db, general, "2024-01-31", 42001, 1);
       }),
       "Insufficient expense fund balance for General. Available: $420.00. Requested: $420.01."},
      {check([&](Db& db) {
         return ensure_account_balance_for_expense(db, checking, "2024-01-31", 52301, 1);
       }),
       "Insufficient expense account balance for Checking. Available: $523.00. Requested: "
       "$523.01."},
      // Transfer 1 left out of both transfer sums: out of General, into
      // Missions; expense 1 (same id) still counts.
      {check([&](Db& db) {
         return ensure_fund_balance_for_internal_transfer(db, general, "2024-01-31", 38001, 1);
       }),
       "Insufficient source fund balance for General. Available: $380.00. Requested: $380.01."},
      {check([&](Db& db) {
         return ensure_fund_balance_for_internal_transfer(db, missions, "2024-01-31", 20001, 1);
       }),
       "Insufficient source fund balance for Missions. Available: $200.00. Requested: $200.01."},
      {check([&](Db& db) {
         return ensure_account_balance_for_internal_transfer(db, checking, "2024-01-31", 48300, 1);
       }),
       "ok"},
      {check([&](Db& db) {
         return ensure_account_balance_for_internal_transfer(db, savings, "2024-01-31", 19501, 1);
       }),
       "Insufficient source account balance for Savings. Available: $195.00. Requested: $195.01."},
      {check([&](Db& db) {
         return ensure_account_balance_for_internal_transfer(db, savings, "2024-01-31", 19501,
                                                             std::nullopt);
       }),
       "ok"},
      // Remittances leave nothing out.
      {check([&](Db& db) {
         return ensure_fund_balance_for_remittance(db, missions, "2024-02-28", 19500);
       }),
       "ok"},
      {check([&](Db& db) {
         return ensure_fund_balance_for_remittance(db, missions, "2024-02-28", 19501);
       }),
       "Insufficient fund balance for Missions. Available: $195.00. Requested: $195.01."},
      {check([&](Db& db) {
         return ensure_account_balance_for_remittance(db, savings, "2024-01-19", 1);
       }),
       "Insufficient account balance for Savings. Available: -$5.00. Requested: $0.01."},
      // A fund with no movements; an archived account.
      {check([&](Db& db) {
         return ensure_fund_balance_for_expense(db, {4, "Empty", "local"}, "2024-12-31", 1250,
                                                std::nullopt);
       }),
       "Insufficient expense fund balance for Empty. Available: $0.00. Requested: $12.50."},
      {check([&](Db& db) {
         return ensure_account_balance_for_remittance(db, cash, "2024-12-31", 1);
       }),
       "Account was not found or is inactive."},
      {check([&](Db& db) {
         return ensure_account_balance_for_expense(db, cash, "2024-12-31", 1, std::nullopt);
       }),
       "Account was not found or is inactive."},
      {check([&](Db& db) {
         return ensure_account_balance_for_internal_transfer(db, cash, "2024-12-31", 1,
                                                             std::nullopt);
       }),
       "Account was not found or is inactive."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].answer, cases[i].expected) << "case " << i;
  }
}

// A corrected expense is not counted against its own new amount: with it,
// the fund holds nothing; without it, 50.00 is available for it.
TEST_F(Ledger, CorrectedExpenseIsLeftOutOfItsOwnCheck) {
  exec(
      "INSERT INTO funds (name) VALUES ('Choir');"
      "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, account_id, "
      "amount_cents) VALUES ('2024-04-01', 1, 'Choir', 4, 'Checking', 1, 5000);"
      "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id, "
      "amount_cents) VALUES ('2024-04-02', 'Robes', 'Choir', 4, 'Checking', 1, 5000);");
  const LedgerFundRef choir{4, "Choir", "local"};
  EXPECT_EQ(fund(choir, "2024-04-30"), "0");
  EXPECT_EQ(check([&](Db& db) {
              return ensure_fund_balance_for_expense(db, choir, "2024-04-30", 5000, 5);
            }),
            "ok");
  EXPECT_EQ(check([&](Db& db) {
              return ensure_fund_balance_for_expense(db, choir, "2024-04-30", 5001, 5);
            }),
            "Insufficient expense fund balance for Choir. Available: $50.00. Requested: $50.01.");
}

// Sums and the opening balance never wrap and never fail: a balance beyond
// 64 bits (only books written before amounts were bounded can hold one)
// reads as the nearest bound; the opening balance and the sums of each kind
// are combined in 128 bits, so a balance that comes back within range after
// an overflowing step (opening + donations) is exact.
TEST_F(Ledger, BalancesBeyondSixtyFourBitsReadAsTheBound) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  exec("INSERT INTO accounts (name, opening_balance_cents) VALUES ('Vault', " +
       std::to_string(kMax) + "), ('Debt', " + std::to_string(kMin) + ");" +
       "INSERT INTO donations (donation_date, donor_id, fund, account, account_id, amount_cents) "
       "VALUES ('2024-05-01', 1, 'None', 'Vault', 4, 1);"
       "INSERT INTO expenses (expense_date, payee, fund, account, account_id, amount_cents) "
       "VALUES ('2024-05-01', 'X', 'None', 'Debt', 5, 1), "
       "('2024-05-02', 'X', 'None', 'Vault', 4, 10);");
  EXPECT_EQ(account({4, "Vault"}, "2024-04-30"), std::to_string(kMax));
  EXPECT_EQ(account({4, "Vault"}, "2024-05-01"), std::to_string(kMax));
  EXPECT_EQ(account({4, "Vault"}, "2024-05-02"), std::to_string(kMax - 9));
  EXPECT_EQ(account({5, "Debt"}, "2024-04-30"), std::to_string(kMin));
  EXPECT_EQ(account({5, "Debt"}, "2024-05-01"), std::to_string(kMin));

  exec(
      "INSERT INTO funds (name) VALUES ('Huge');"
      "INSERT INTO donations (donation_date, donor_id, fund, fund_id, account, amount_cents) "
      "VALUES ('2024-06-01', 1, 'Huge', 4, 'X', " +
      std::to_string(kMax) +
      "), "
      "('2024-06-02', 1, 'Huge', 4, 'X', 1);");
  EXPECT_EQ(fund({4, "Huge", "local"}, "2024-06-01"), std::to_string(kMax));
  EXPECT_EQ(fund({4, "Huge", "local"}, "2024-06-02"), std::to_string(kMax));
}

// A failed sum passes the database's own text on.
TEST_F(Ledger, FailedSumAnswersTheDatabaseText) {
  exec("ALTER TABLE conference_remittances RENAME TO remittances_gone");
  EXPECT_EQ(fund(general, "2024-12-31"), "no such table: conference_remittances");
  EXPECT_EQ(check([&](Db& db) {
              return ensure_account_balance_for_remittance(db, checking, "2024-12-31", 1);
            }),
            "no such table: conference_remittances");
}

TEST(MoneyText, FormatsEveryAmount) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "$0.00"},
      {5, "$0.05"},
      {10, "$0.10"},
      {100, "$1.00"},
      {123456, "$1234.56"},
      {-1205, "-$12.05"},
      {-5, "-$0.05"},
      {100000000, "$1000000.00"},
      {std::numeric_limits<std::int64_t>::max(), "$92233720368547758.07"},
      {std::numeric_limits<std::int64_t>::min(), "-$92233720368547758.08"},
  };
  for (const auto& [cents, text] : cases) EXPECT_EQ(format_cents_as_dollars(cents), text) << cents;
}

}  // namespace
