// The period lock read as a table of date texts against stored close rows,
// the month's date range, and the stored status readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "access_test_support.h"
#include "period/period_lock.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

class PeriodLock : public AccessFixture {
 protected:
  void SetUp() override {
    AccessFixture::SetUp();
    // Years: 2023 closed; 2025 reopened; 2022 closed with a reopened month;
    // 24 and -1 closed (reachable only through signed year texts).
    // Months of 2024: March closed, April reopened, June "Closed" (not the
    // exact word), May of 2025 closed; month 5 of 2026 closed (for "+5").
    exec(
        "INSERT INTO annual_closes (year, status) VALUES (2023, 'closed'), (2025, 'reopened'), "
        "(2022, 'closed'), (24, 'closed'), (-1, 'closed');"
        "INSERT INTO monthly_closes (year, month, status) VALUES (2024, 3, 'closed'), "
        "(2024, 4, 'reopened'), (2024, 6, 'Closed'), (2025, 5, 'closed'), (2022, 5, 'reopened'), "
        "(2026, 5, 'closed'), (2026, -5, 'closed');");
  }

  std::string lock_answer(const std::string& date) {
    auto db = state().db.lock();
    EXPECT_TRUE(db);
    auto st = ensure_month_editable(**db, date);
    return st ? "ok" : st.error();
  }
};

constexpr const char* kYear = "This year is closed. Reopen the year before changing transactions.";
constexpr const char* kMonth =
    "This month is closed. Reopen the month before changing transactions.";

TEST_F(PeriodLock, DateTextsAnswerInTheOrderOfTheChecks) {
  struct Case {
    std::string date;
    std::string answer;
  };
  const std::vector<Case> cases = {
      // Open periods; neither the separator nor the day is read.
      {"2024-05-31", "ok"},
      {"2024/05/31", "ok"},
      {"2024-05", "ok"},
      {"2024-05xyz", "ok"},
      {"2024-13-01", "ok"},  // no range check: month 13 matches no row
      {"2024-00-01", "ok"},
      {"2024-04-15", "ok"},  // reopened
      {"2024-06-15", "ok"},  // "Closed" is not the exact word
      {"2025-01-31", "ok"},  // the year is reopened, the month has no row
      // Closed periods; the year's text wins over any month row.
      {"2024-03-01", kMonth},
      {"2024-03-31", kMonth},
      {"2023-01-01", kYear},
      {"2022-06-01", kYear},
      {"2022-05-10", kYear},  // May reopened, but the year is closed
      {"2025-05-09", kMonth},
      // Signed fields.
      {"+024-05-01", kYear},   // year 24
      {"-001-07-01", kYear},   // year -1
      {"2026-+5-01", kMonth},  // month 5
      {"2026--5-01", kMonth},  // month -5
      {"2026-05-01", kMonth},
      // Cut short or malformed.
      {"", "Invalid date."},
      {"abc", "Invalid date."},
      {"2024", "Invalid date."},    // the year reads, the month is missing
      {"2024-1", "Invalid date."},  // six bytes
      {"abcd", "Invalid year."},
      {"24-05-31", "Invalid year."},  // year text "24-0"
      {" 2024-05-01", "Invalid year."},
      {"+-24-05-01", "Invalid year."},
      {"++24-05-01", "Invalid year."},
      {"2024-5-31", "Invalid month."},  // month text "5-"
      {"2024-+-01", "Invalid month."},
      {"2024- 5-01", "Invalid month."},
      {"abcd-5-31", "Invalid year."},  // the year is checked before the month
      // Cuts inside a character (U+00E9 is the two bytes C3 A9).
      {"202\xC3\xA9", "Invalid date."},  // byte 4 continues a character
      {"2024\xC3\xA9"
       "5-01",
       "Invalid date."},                            // byte 5 continues one
      {"2024-0\xC3\xA9-01", "Invalid date."},       // byte 7 continues one
      {"2024-\xC3\xA9-01", "Invalid month."},       // whole character, not a digit
      {"2024-05\xC3\xA9", "ok"},                    // byte 7 starts one
      {"\xC3\xA9\xC3\xA9-05-01", "Invalid year."},  // whole characters, not digits
  };
  for (const auto& c : cases) EXPECT_EQ(lock_answer(c.date), c.answer) << "date: " << c.date;
}

// A status that cannot be read leaves the period open; the status readers
// report the same failure as an error instead.
TEST_F(PeriodLock, FailedStatusReadsLeaveThePeriodOpen) {
  ASSERT_EQ(lock_answer("2024-03-01"), kMonth);
  exec("ALTER TABLE monthly_closes RENAME TO monthly_closes_gone");
  EXPECT_EQ(lock_answer("2024-03-01"), "ok");
  EXPECT_EQ(lock_answer("2023-03-01"), kYear);
  exec("ALTER TABLE annual_closes RENAME TO annual_closes_gone");
  EXPECT_EQ(lock_answer("2023-03-01"), "ok");

  auto db = state().db.lock();
  ASSERT_TRUE(db);
  auto month = stored_month_close_status(**db, 2024, 3);
  ASSERT_FALSE(month);
  EXPECT_EQ(month.error(), "no such table: monthly_closes");
  auto year = stored_annual_close_status(**db, 2023);
  ASSERT_FALSE(year);
  EXPECT_EQ(year.error(), "no such table: annual_closes");
  // The unclosed months treat the failed reads as open.
  EXPECT_EQ(annual_close_unclosed_months(**db, 2024).size(), 12u);
}

TEST_F(PeriodLock, StoredStatusesAndUnclosedMonths) {
  exec(
      "INSERT INTO monthly_closes (year, month, status) VALUES (2030, 1, 'closed'), "
      "(2030, 2, 'closed'), (2030, 3, 'reopened'), (2030, 4, 'closed'), (2030, 5, 'closed'), "
      "(2030, 6, 'closed'), (2030, 7, 'closed'), (2030, 8, 'closed'), (2030, 9, 'closed'), "
      "(2030, 10, 'closed'), (2030, 11, 'reopened')");
  auto db = state().db.lock();
  ASSERT_TRUE(db);
  EXPECT_EQ(annual_close_unclosed_months(**db, 2030), (std::vector<std::int64_t>{3, 11, 12}));
  EXPECT_EQ(annual_close_unclosed_months(**db, 2031),
            (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  auto reopened = stored_month_close_status(**db, 2030, 3);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->value_or("none"), "reopened");
  auto missing = stored_month_close_status(**db, 2030, 12);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(missing->has_value());
  auto year = stored_annual_close_status(**db, 2023);
  ASSERT_TRUE(year) << year.error();
  EXPECT_EQ(year->value_or("none"), "closed");
  auto no_year = stored_annual_close_status(**db, 2030);
  ASSERT_TRUE(no_year) << no_year.error();
  EXPECT_FALSE(no_year->has_value());
}

TEST(MonthDateRange, FirstDaysOfTheMonthAndTheNext) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t year, month;
    std::string start, end;
  };
  const std::vector<Case> cases = {
      {2024, 12, "2024-12-01", "2025-01-01"},
      {2024, 2, "2024-02-01", "2024-03-01"},
      {2024, 9, "2024-09-01", "2024-10-01"},
      {5, 1, "0005-01-01", "0005-02-01"},
      {0, 6, "0000-06-01", "0000-07-01"},
      {-1, 5, "-001-05-01", "-001-06-01"},
      {-1, 12, "-001-12-01", "0000-01-01"},
      {-12345, 1, "-12345-01-01", "-12345-02-01"},
      {9999, 12, "9999-12-01", "10000-01-01"},
      {kMax, 12, "9223372036854775807-12-01", "9223372036854775808-01-01"},
      {kMin, 1, "-9223372036854775808-01-01", "-9223372036854775808-02-01"},
      {kMin, 12, "-9223372036854775808-12-01", "-9223372036854775807-01-01"},
  };
  for (const auto& c : cases) {
    auto range = month_date_range(c.year, c.month);
    ASSERT_TRUE(range) << c.year << "-" << c.month << ": " << range.error();
    EXPECT_EQ(range->start, c.start) << c.year << "-" << c.month;
    EXPECT_EQ(range->end, c.end) << c.year << "-" << c.month;
  }
  for (std::int64_t month : {std::int64_t{0}, std::int64_t{13}, std::int64_t{-1}, kMin, kMax}) {
    auto range = month_date_range(2024, month);
    ASSERT_FALSE(range) << month;
    EXPECT_EQ(range.error(), "Month must be between 1 and 12.");
  }
}

}  // namespace
