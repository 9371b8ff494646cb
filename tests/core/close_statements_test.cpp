// Annual donor statements of the ledger of 2025 (close_test_support.h): who
// gets a letter, its lines and total, the letter language and the year check.
#include <gtest/gtest.h>

#include <string>

#include "close/statements.h"
#include "close_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

class CloseStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new CloseWorld();
    add_ledger_2025(*world_);
  }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }

  static std::string statements(std::int64_t year, const std::string& language,
                                std::optional<std::int64_t> donor = std::nullopt) {
    auto s = get_annual_donor_statements({year, language, donor}, world_->viewer, world_->state());
    if (!s) return "error: " + s.error();
    return list_json_text(*s);
  }

  static CloseWorld* world_;
};

CloseWorld* CloseStatements::world_ = nullptr;

// ana: D2 2500 + D4 3000 + D5 1200 = 6700, D4 and D5 on the same day in the
// order recorded, each under the fund name stored on it. Ben: D1 10000 + D3
// 5000 + D7 20000 = 35000 (D9 is dated 2026-01-01). Carla's only donation is
// voided and Dora's is of 2024: no letter. Names sort without regard to case.
constexpr const char* kAna =
    R"({"donorId":2,"donorName":"ana Lopez","donorEmail":"","donorPhone":"","language":"LANG",)"
    R"("year":2025,"totalCents":6700,"donations":[)"
    R"({"date":"2025-01-12","fund":"Missions","amountCents":2500,"reference":""},)"
    R"({"date":"2025-02-01","fund":"Building","amountCents":3000,"reference":""},)"
    R"({"date":"2025-02-01","fund":"General","amountCents":1200,"reference":"env 7"}]})";
constexpr const char* kBen =
    R"({"donorId":1,"donorName":"Ben Ortiz","donorEmail":"ben@example.org",)"
    R"("donorPhone":"555-0101","language":"LANG","year":2025,"totalCents":35000,"donations":[)"
    R"({"date":"2025-01-05","fund":"General","amountCents":10000,"reference":"chk 101"},)"
    R"({"date":"2025-01-31","fund":"Missions","amountCents":5000,"reference":"chk 102"},)"
    R"({"date":"2025-03-10","fund":"Building","amountCents":20000,"reference":""}]})";

std::string in_language(std::string text, const std::string& language) {
  text.replace(text.find("LANG"), 4, language);
  return text;
}

TEST_F(CloseStatements, TwoDonorsInBothLanguages) {
  for (const char* language : {"English", "Spanish"}) {
    EXPECT_EQ(statements(2025, language),
              "[" + in_language(kAna, language) + "," + in_language(kBen, language) + "]");
  }
  EXPECT_EQ(statements(2025, "English", 1), "[" + in_language(kBen, "English") + "]");
  // Dora gave only in 2024, Carla only a voided gift, 999 is no donor.
  EXPECT_EQ(statements(2024, "English", 4).substr(0, 36),
            R"([{"donorId":4,"donorName":"Dora Fry")");
  EXPECT_EQ(statements(2025, "English", 4), "[]");
  EXPECT_EQ(statements(2025, "English", 3), "[]");
  EXPECT_EQ(statements(2025, "English", 999), "[]");
  // 2026-01-01 starts Ben's 2026.
  EXPECT_NE(statements(2026, "English").find(R"("totalCents":999,)"), std::string::npos);
}

TEST_F(CloseStatements, LetterLanguageIsChosenOnceByExactWords) {
  struct Case {
    const char* asked;
    const char* language;
  };
  for (const Case& c :
       {Case{"Spanish", "Spanish"}, Case{" \tSpanish\n", "Spanish"}, Case{"Español", "Spanish"},
        Case{"spanish", "English"}, Case{"Espanol", "English"}, Case{"es", "English"},
        Case{"", "English"}, Case{"French", "English"}}) {
    EXPECT_EQ(statement_language(c.asked), c.language) << c.asked;
  }
}

TEST_F(CloseStatements, YearsOutside1900To2200AreRefused) {
  for (std::int64_t year :
       {std::int64_t{1899}, std::int64_t{2201}, std::int64_t{0}, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(statements(year, "English"), "error: Enter a valid statement year.") << year;
  }
  EXPECT_EQ(statements(1900, "English"), "[]");
  EXPECT_EQ(statements(2200, "English"), "[]");
  // The session gate answers before the year is looked at.
  EXPECT_EQ(get_annual_donor_statements({1899, "English", std::nullopt}, "stale", world_->state())
                .error(),
            "Session expired. Please sign in again.");
}

}  // namespace
