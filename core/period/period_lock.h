#pragma once
// The period lock: a month that is closed, or lies in a closed year, refuses
// every dated change. Money commands call ensure_month_editable under AppDb,
// before they write, once for every date the change touches (a correction
// checks both its stored and its new date). Also the month's date range and
// the readers of the stored close statuses that the close commands share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kInvalidDateText = "Invalid date.";
inline constexpr const char* kInvalidYearText = "Invalid year.";
inline constexpr const char* kInvalidMonthText = "Invalid month.";
inline constexpr const char* kYearClosedText =
    "This year is closed. Reopen the year before changing transactions.";
inline constexpr const char* kMonthClosedText =
    "This month is closed. Reopen the month before changing transactions.";
inline constexpr const char* kMonthOutOfRangeText = "Month must be between 1 and 12.";

// The stored status that locks a period; anything else ("reopened", the
// column default "open") leaves it open.
inline constexpr std::string_view kClosedStatus = "closed";

// Refuses a change dated `date` (trimmed input, or a stored date as stored)
// when its year or month is closed. Only bytes 0-3 (year) and 5-6 (month)
// are read, each a decimal with an optional sign; the separator and the day
// are never looked at and neither number is range-checked. A status that
// cannot be read counts as open: the lock never refuses for a read failure.
Status ensure_month_editable(Db& db, std::string_view date);

// The lock for a date a command takes as input: read as above (same texts,
// same order), then refused with "Invalid date." unless it is a real
// calendar date (is_calendar_date), and only then checked against the closed
// periods. A stored date keeps the lenient reading above, so that rows
// written before this check can still be corrected or voided.
Status ensure_input_date_editable(Db& db, std::string_view date);

// True for a date written YYYY-MM-DD that some calendar has: four ASCII
// digits, '-', a month 01-12, '-', a day from 01 to the month's length
// (February has 29 days in a Gregorian leap year). Nothing before or after.
bool is_calendar_date(std::string_view date);

// The half-open range [start, end) of one calendar month as "YYYY-MM-DD"
// texts: its first day and the first day of the next month.
struct MonthDateRange {
  std::string start;
  std::string end;
};

// Months outside 1-12 answer "Month must be between 1 and 12."; the year is
// not checked (written with at least four characters, sign included, so -1
// reads "-001"; December of the largest year still answers the true next
// year rather than wrapping).
Result<MonthDateRange> month_date_range(std::int64_t year, std::int64_t month);

// The stored status of one month or one year: nullopt when the period has no
// row, the database error's text on any other failure.
Result<std::optional<std::string>> stored_month_close_status(Db& db, std::int64_t year,
                                                             std::int64_t month);
Result<std::optional<std::string>> stored_annual_close_status(Db& db, std::int64_t year);

// The months 1-12 of `year` that are not closed, in ascending order. A month
// whose status cannot be read is listed, as the lock treats it as open.
std::vector<std::int64_t> annual_close_unclosed_months(Db& db, std::int64_t year);

}  // namespace pennaroy
