// The monthly and annual summaries against the hand-computed ledger of 2025
// (close_test_support.h): every total, line, name and sentence, as the
// front end receives them.
#include <gtest/gtest.h>

#include <string>

#include "close/summaries.h"
#include "close_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

class CloseSummaries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new CloseWorld();
    add_ledger_2025(*world_);
  }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }

  static std::string monthly(std::int64_t year, std::int64_t month) {
    auto s = get_monthly_summary({year, month}, world_->viewer, world_->state());
    if (!s) return "error: " + s.error();
    return to_json_text(*s);
  }
  static std::string annual(std::int64_t year) {
    auto s = get_annual_summary({year}, world_->viewer, world_->state());
    if (!s) return "error: " + s.error();
    return to_json_text(*s);
  }

  static CloseWorld* world_;
};

CloseWorld* CloseSummaries::world_ = nullptr;

TEST_F(CloseSummaries, JanuaryAndFebruaryOfTheLedger) {
  // January: income D1 + D2 + D3 = 10000 + 2500 + 5000 = 17500 (D3 on the
  // last day counts); expense E1 4000 (E3 is voided); transfers and
  // remittances count in neither.
  EXPECT_EQ(monthly(2025, 1),
            R"({"year":2025,"month":1,"totalIncomeCents":17500,"totalExpenseCents":4000,)"
            R"("netCents":13500,"closeStatus":"open","closeNotes":"","closedAt":"",)"
            R"("byFund":[{"id":1,"name":"General","totalCents":10000},)"
            R"({"id":2,"name":"Missions","totalCents":7500}],)"
            R"("byAccount":[{"id":2,"name":"Cash","totalCents":2500},)"
            R"({"id":1,"name":"Checking","totalCents":15000}],)"
            R"("boardSummary":"For 01/2025, recorded income totals $175.00, recorded expenses )"
            R"(total $40.00, and net activity is $135.00."})");
  // February: income D4 3000 (stored without a fund id, so named by its
  // stored name and id null) + D5 1200 = 4200 (D6 voided); expense E2 + E4 =
  // 3000.
  EXPECT_EQ(monthly(2025, 2),
            R"({"year":2025,"month":2,"totalIncomeCents":4200,"totalExpenseCents":3000,)"
            R"("netCents":1200,"closeStatus":"open","closeNotes":"","closedAt":"",)"
            R"("byFund":[{"id":null,"name":"Building","totalCents":3000},)"
            R"({"id":1,"name":"General","totalCents":1200}],)"
            R"("byAccount":[{"id":2,"name":"Cash","totalCents":3000},)"
            R"({"id":1,"name":"Checking","totalCents":1200}],)"
            R"("boardSummary":"For 02/2025, recorded income totals $42.00, recorded expenses )"
            R"(total $30.00, and net activity is $12.00."})");
}

TEST_F(CloseSummaries, TheYear2025) {
  // Income 17500 + 4200 + 20000 (March, D7) = 41700; expense 4000 + 3000 =
  // 7000. D7 carries the id of the renamed fund, so it is listed under the
  // current name; D4 keeps its stored name. D8 (2024-12-31) and D9
  // (2026-01-01) fall outside. Balances at 2025-12-31: General 10200,
  // Missions 2000, Building Fund 19000, Checking 79700, Cash 3800; the
  // archived Youth (-700) and Old Savings (-100) are never listed.
  std::string months;
  for (int m = 4; m <= 12; ++m) {
    months += std::string(R"(,{"id":null,"name":"2025-)") + (m < 10 ? "0" : "") +
              std::to_string(m) + R"(","totalCents":0})";
  }
  EXPECT_EQ(annual(2025),
            R"({"year":2025,"totalIncomeCents":41700,"totalExpenseCents":7000,"netCents":34700,)"
            R"("closeStatus":"open","closeNotes":"","closedAt":"",)"
            R"("byFund":[{"id":null,"name":"Building","totalCents":3000},)"
            R"({"id":3,"name":"Building Fund","totalCents":20000},)"
            R"({"id":1,"name":"General","totalCents":11200},)"
            R"({"id":2,"name":"Missions","totalCents":7500}],)"
            R"("byAccount":[{"id":2,"name":"Cash","totalCents":5500},)"
            R"({"id":1,"name":"Checking","totalCents":36200}],)"
            R"("byMonth":[{"id":null,"name":"2025-01","totalCents":13500},)"
            R"({"id":null,"name":"2025-02","totalCents":1200},)"
            R"({"id":null,"name":"2025-03","totalCents":20000})" +
                months +
                R"(],"boardSummary":"For 2025, recorded income totals $417.00, recorded )"
                R"(expenses total $70.00, and net activity is $347.00.",)"
                R"("unclosedMonths":[1,2,3,4,5,6,7,8,9,10,11,12],)"
                R"("negativeFunds":[],"negativeAccounts":[]})");
}

TEST_F(CloseSummaries, AYearEndingBelowZero) {
  // 2024: only D8 (General 4000, December 31) and E5 (Youth, Cash 700).
  // Cash is -700 at 2024-12-31 although January 2025 lifts it; Youth is
  // archived and not listed.
  auto s = get_annual_summary({2024}, world_->viewer, world_->state());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->total_income_cents, 4000);
  EXPECT_EQ(s->total_expense_cents, 700);
  EXPECT_EQ(s->net_cents, 3300);
  EXPECT_EQ(s->by_month[11].name, "2024-12");
  EXPECT_EQ(s->by_month[11].total_cents, 4000);
  EXPECT_EQ(s->by_month[5].total_cents, -700);
  EXPECT_EQ(list_json_text(s->negative_accounts), R"([{"name":"Cash","balanceCents":-700}])");
  EXPECT_TRUE(s->negative_funds.empty());
  EXPECT_EQ(s->board_summary,
            "For 2024, recorded income totals $40.00, recorded expenses total $7.00, and net "
            "activity is $33.00.");
}

TEST_F(CloseSummaries, EmptyPeriodsAndOddYears) {
  EXPECT_EQ(monthly(2030, 7),
            R"({"year":2030,"month":7,"totalIncomeCents":0,"totalExpenseCents":0,"netCents":0,)"
            R"("closeStatus":"open","closeNotes":"","closedAt":"","byFund":[],"byAccount":[],)"
            R"("boardSummary":"For 07/2030, recorded income totals $0.00, recorded expenses )"
            R"(total $0.00, and net activity is $0.00."})");
  EXPECT_EQ(monthly(2025, 0), "error: Month must be between 1 and 12.");
  EXPECT_EQ(monthly(2025, 13), "error: Month must be between 1 and 12.");
  // The year is not validated: year 5 looks at 0005-07, a year past 9999 and
  // a negative year are answered as empty periods.
  auto five = get_monthly_summary({5, 7}, world_->viewer, world_->state());
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(five->board_summary.substr(0, 12), "For 07/5, re");
  for (std::int64_t year : {std::int64_t{5}, std::int64_t{-1}, std::int64_t{10000}}) {
    auto s = get_annual_summary({year}, world_->viewer, world_->state());
    ASSERT_TRUE(s) << year << ": " << s.error();
    EXPECT_EQ(s->total_income_cents, 0) << year;
    EXPECT_EQ(s->by_month.size(), 12u);
  }
  auto negative = get_annual_summary({-1}, world_->viewer, world_->state());
  EXPECT_EQ(negative->by_month[0].name, "-001-01");
  // The extremes of the 64-bit year answer a text, never undefined behaviour.
  for (std::int64_t year : {INT64_MAX, INT64_MIN}) {
    auto s = get_annual_summary({year}, world_->viewer, world_->state());
    if (!s) {
      EXPECT_FALSE(s.error().empty());
    }
    auto m = get_monthly_summary({year, 12}, world_->viewer, world_->state());
    if (!m) {
      EXPECT_FALSE(m.error().empty());
    }
  }
}

TEST_F(CloseSummaries, SessionGateComesFirst) {
  EXPECT_EQ(get_monthly_summary({2025, 13}, "no-such-token", world_->state()).error(),
            "Session expired. Please sign in again.");
  EXPECT_EQ(get_annual_summary({2025}, "", world_->state()).error(),
            "Session expired. Please sign in again.");
}

TEST(CloseBoardDollars, TwoDecimalsMinusAfterTheDollarSign) {
  struct Case {
    std::int64_t cents;
    const char* text;
  };
  for (const Case& c : {Case{0, "$0.00"}, Case{7, "$0.07"}, Case{-1250, "$-12.50"},
                        Case{1234567, "$12345.67"}, Case{120000, "$1200.00"}, Case{-5, "$-0.05"}}) {
    EXPECT_EQ(board_dollars(c.cents), c.text) << c.cents;
  }
  // The largest amounts print in full, without grouping or exponent.
  EXPECT_EQ(board_dollars(INT64_MAX).substr(0, 8), "$9223372");
  EXPECT_EQ(board_dollars(INT64_MIN).substr(0, 9), "$-9223372");
}

}  // namespace
