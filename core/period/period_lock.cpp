#include "period/period_lock.h"

namespace pennaroy {

namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// True when cutting `text` before byte `at` would split a character. The
// cut at the very end of the text never does.
bool splits_character(std::string_view text, std::size_t at) {
  return at < text.size() && is_continuation_byte(text[at]);
}

// A fixed-width field of the date: an optional '+' or '-', then ASCII digits
// only, at least one. The fields are at most four bytes, so no overflow.
std::optional<std::int64_t> parse_signed_field(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// The lock reads a status only to see "closed"; a missing row, another
// status and a failed read all leave the period open.
bool reads_closed(const Result<std::optional<std::string>>& status) {
  return status && *status == kClosedStatus;
}

Result<std::optional<std::string>> read_status(Db& db, const char* sql, std::int64_t year,
                                               const std::int64_t* month) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  PR_TRY(stmt.bind(1, year));
  if (month != nullptr) PR_TRY(stmt.bind(2, *month));
  PR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  PR_ASSIGN(std::string status, stmt.col_text(0));
  return std::optional<std::string>(std::move(status));
}

// The year as month_date_range writes it: sign, then at least four
// characters in all (zero-padded after the sign). Takes the magnitude
// unsigned so that the year after the largest one is still written.
std::string year_text(bool negative, std::uint64_t magnitude) {
  std::string digits = std::to_string(magnitude);
  const std::size_t width = negative ? 3 : 4;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string year_text(std::int64_t year) {
  if (year >= 0) return year_text(false, static_cast<std::uint64_t>(year));
  // 0 - the unsigned value is the magnitude, also for the smallest year.
  return year_text(true, 0 - static_cast<std::uint64_t>(year));
}

std::string first_day(const std::string& year, std::int64_t month) {
  return year + (month < 10 ? "-0" : "-") + std::to_string(month) + "-01";
}

}  // namespace

bool is_calendar_date(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  auto digits = [&](std::size_t at, std::size_t count) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return -1;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  const int year = digits(0, 4);
  const int month = digits(5, 2);
  const int day = digits(8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int length = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= length;
}

namespace {

enum class DateReading { stored, input };

Status ensure_editable(Db& db, std::string_view date, DateReading reading) {
  if (date.size() < 4 || splits_character(date, 4)) return fail(kInvalidDateText);
  std::optional<std::int64_t> year = parse_signed_field(date.substr(0, 4));
  if (!year) return fail(kInvalidYearText);
  if (date.size() < 7 || splits_character(date, 5) || splits_character(date, 7)) {
    return fail(kInvalidDateText);
  }
  std::optional<std::int64_t> month = parse_signed_field(date.substr(5, 2));
  if (!month) return fail(kInvalidMonthText);
  // An input date must also be one a calendar has: "2025-13-01" would
  // otherwise pass a closed year (month 13 has no row) and "2025-00-05"
  // would lie in no month's summary.
  if (reading == DateReading::input && !is_calendar_date(date)) return fail(kInvalidDateText);

  // The year first: in a closed year every month answers the year's text.
  if (reads_closed(stored_annual_close_status(db, *year))) return fail(kYearClosedText);
  if (reads_closed(stored_month_close_status(db, *year, *month))) return fail(kMonthClosedText);
  return {};
}

}  // namespace

Status ensure_month_editable(Db& db, std::string_view date) {
  return ensure_editable(db, date, DateReading::stored);
}

Status ensure_input_date_editable(Db& db, std::string_view date) {
  return ensure_editable(db, date, DateReading::input);
}

Result<MonthDateRange> month_date_range(std::int64_t year, std::int64_t month) {
  if (month < 1 || month > 12) return fail(kMonthOutOfRangeText);
  MonthDateRange range;
  range.start = first_day(year_text(year), month);
  if (month < 12) {
    range.end = first_day(year_text(year), month + 1);
  } else if (year >= 0) {
    range.end = first_day(year_text(false, static_cast<std::uint64_t>(year) + 1), 1);
  } else {
    range.end = first_day(year_text(year + 1), 1);
  }
  return range;
}

Result<std::optional<std::string>> stored_month_close_status(Db& db, std::int64_t year,
                                                             std::int64_t month) {
  return read_status(db, "SELECT status FROM monthly_closes WHERE year = ?1 AND month = ?2", year,
                     &month);
}

Result<std::optional<std::string>> stored_annual_close_status(Db& db, std::int64_t year) {
  return read_status(db, "SELECT status FROM annual_closes WHERE year = ?1", year, nullptr);
}

std::vector<std::int64_t> annual_close_unclosed_months(Db& db, std::int64_t year) {
  std::vector<std::int64_t> months;
  for (std::int64_t month = 1; month <= 12; ++month) {
    if (!reads_closed(stored_month_close_status(db, year, month))) months.push_back(month);
  }
  return months;
}

}  // namespace pennaroy
