// A close locks the money commands: after close_month an expense, a transfer
// and a remittance batch dated in the month are refused by the period lock
// and nothing is stored; after reopen_month they pass.
// The same for a closed year, whose months stay closed when it reopens.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "close_test_support.h"
#include "host/dispatch.h"

using namespace pennaroy;
using namespace pennaroy::testing;
using nlohmann::json;

namespace {

// Gives the dispatcher a fixed data folder; exit does nothing, so no command can end the test
// process.
class NoApp : public AppHandle {
 public:
  explicit NoApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Result<std::filesystem::path> app_data_dir() const override { return dir_; }
  void exit(int) override {}

 private:
  std::filesystem::path dir_;
};

// The exact texts the period lock answers; the tests expect three of them joined by "|".
constexpr const char* kMonthLocked =
    "This month is closed. Reopen the month before changing transactions.";
constexpr const char* kYearLocked =
    "This year is closed. Reopen the year before changing transactions.";

class CloseLocksCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.fund("General");
    w_.fund("Missions", "conference");
    w_.account("Checking", 1'000'000);
    w_.account("Cash", 1'000'000);
    // The donor id is kept for the two donations below.
    donor_ = w_.donor("Ben Ortiz");
    // Money in both funds before the months the tests close.
    w_.donation("2023-12-01", donor_, {"General", 1}, {"Checking", 1}, 500'000);
    // Both donations are dated 2023-12-01, before any month the tests close, so the locks never
    // touch them.
    w_.donation("2023-12-01", donor_, {"Missions", 2}, {"Checking", 1}, 500'000);
  }

  // Sends one command through the dispatcher as a host would; answers "" on
  // success or the error text.
  std::string call(const std::string& name, const json& input) {
    // The data folder is taken as the parent of the world's journal folder.
    NoApp app(w_.journal_dir().parent_path());
    CommandContext ctx{w_.state(), app, nullptr};
    // Builds the same body a host sends, running as the treasurer's session.
    auto answer =
        command_handler(name, json{{"input", input}, {"sessionToken", w_.treasurer}}, ctx);
    // An unknown command still yields text, so a mistyped name fails the equality checks.
    if (!answer) return "no such command " + name;
    // Success gives "", so three passing payments read "||".
    return answer->ok ? std::string() : answer->error;
  }

  // The three payment kinds dated `date`, each answer joined by "|".
  std::string move_money(const std::string& date) {
    // All three commands run even after one is refused, so the joined answer shows each outcome;
    // the amounts are 700, 300 and 200 cents.
    return call("create_expense", {{"date", date},
                                   {"payee", "Power Co"},
                                   {"fund", "General"},
                                   {"account", "Checking"},
                                   {"amountCents", 700},
                                   {"category", ""},
                                   {"reference", ""},
                                   {"notes", ""}}) +
           "|" +
           call("create_internal_transfer", {{"date", date},
                                             {"fromFund", "General"},
                                             {"toFund", "Missions"},
                                             {"fromAccount", "Checking"},
                                             {"toAccount", "Cash"},
                                             {"amountCents", 300},
                                             {"reference", ""},
                                             {"notes", ""}}) +
           "|" +
           call("create_conference_remittance_batch",
                {{"date", date},
                 {"account", "Checking"},
                 {"recipient", "Conference"},
                 {"reference", ""},
                 {"notes", ""},
                 {"lines",
                  json::array({{{"fund", "Missions"}, {"amountCents", 200}, {"notes", ""}}})}});
  }

  // Counts, per table, the rows whose date starts with `month` (for example LIKE '2024-03%'), as
  // "expenses,transfers,batches".
  std::string movements_in(const std::string& month) {
    return w_.text("SELECT (SELECT COUNT(*) FROM expenses WHERE expense_date LIKE '" + month +
                   "%') || ',' || (SELECT COUNT(*) FROM internal_transfers WHERE "
                   "transfer_date LIKE '" +
                   month +
                   "%') || ',' || (SELECT COUNT(*) FROM conference_remittance_batches WHERE "
                   "remittance_date LIKE '" +
                   month + "%')");
  }

  std::string close_month(int year, int month) {
    // A close is sent with empty notes and is expected to succeed.
    return call("close_month", {{"year", year}, {"month", month}, {"notes", ""}});
  }

  CloseWorld w_;
  std::int64_t donor_ = 0;
};

TEST_F(CloseLocksCommands, AClosedMonthRefusesEveryMovementUntilReopened) {
  ASSERT_EQ(close_month(2024, 3), "");
  const std::string refused = std::string(kMonthLocked) + "|" + kMonthLocked + "|" + kMonthLocked;
  EXPECT_EQ(move_money("2024-03-31"), refused);
  // "0,0,0" shows that the refusals stored nothing.
  EXPECT_EQ(movements_in("2024-03"), "0,0,0");
  // The days around the month are open.
  EXPECT_EQ(move_money("2024-04-01"), "||");

  ASSERT_EQ(call("reopen_month", {{"year", 2024}, {"month", 3}, {"notes", "Late gift"}}), "");
  EXPECT_EQ(move_money("2024-03-31"), "||");
  // Exactly one of each kind was stored in March, the ones sent after the reopen.
  EXPECT_EQ(movements_in("2024-03"), "1,1,1");
  w_.expect_journal_sound();
}

TEST_F(CloseLocksCommands, AClosedYearRefusesAndItsMonthsStayClosedWhenReopened) {
  // All twelve months are closed first, since the year close depends on it.
  for (int m = 1; m <= 12; ++m) ASSERT_EQ(close_month(2024, m), "") << m;
  ASSERT_EQ(call("close_year", {{"year", 2024}, {"notes", ""}}), "");
  const std::string year_refused = std::string(kYearLocked) + "|" + kYearLocked + "|" + kYearLocked;
  // While the year is closed, the answer is the year text rather than the month text.
  EXPECT_EQ(move_money("2024-07-04"), year_refused);

  ASSERT_EQ(call("reopen_year", {{"year", 2024}, {"notes", "Adjusting entry"}}), "");
  const std::string month_refused =
      std::string(kMonthLocked) + "|" + kMonthLocked + "|" + kMonthLocked;
  // The reopened year leaves July closed as a month, so the month lock now refuses.
  EXPECT_EQ(move_money("2024-07-04"), month_refused);
  ASSERT_EQ(call("reopen_month", {{"year", 2024}, {"month", 7}, {"notes", "Adjusting"}}), "");
  EXPECT_EQ(move_money("2024-07-04"), "||");
  // Only July was reopened, and it holds one row of each kind.
  EXPECT_EQ(movements_in("2024-07"), "1,1,1");
  w_.expect_journal_sound();
}

}  // namespace
