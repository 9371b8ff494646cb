#pragma once
// The checks that stand between a period and its close, shared by the month
// and year closes and the annual summary: the closed-year guard, a month's
// last day, and the active funds and accounts below zero at a date with the
// message text that names them. The caller holds AppDb.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "close/summaries.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kYearClosedForMonthChangeText =
    "This year is closed. Reopen the year before changing monthly close status.";

// Refuses when the year's row says exactly "closed"; a failed read answers
// its own text.
Status ensure_year_open_for_month_close_change(Db& db, std::int64_t year);

// The day before `month_end` (the first day of the next month), as the
// database's date() computes it; a date it cannot read is an error.
Result<std::string> monthly_close_inclusive_end_date(Db& db, std::string_view month_end);

// December 31 of the year, "2024-12-31" (the year written as the month
// ranges write it).
Result<std::string> year_last_day(std::int64_t year);

// Active funds (accounts), in name order without regard to case, whose
// balance at the end of `as_of` is below zero. Balances cover every posted
// movement dated on or before it; accounts include their opening balance.
Result<std::vector<AnnualCloseBalanceWarning>> monthly_close_negative_fund_balances(
    Db& db, std::string_view as_of);
Result<std::vector<AnnualCloseBalanceWarning>> monthly_close_negative_account_balances(
    Db& db, std::string_view as_of);

// "Building: -$250.00; Youth: -$12.05".
std::string format_monthly_close_named_balances_for_error(
    const std::vector<AnnualCloseBalanceWarning>& balances);

// "01, 02, 12".
std::string format_annual_close_months_for_error(const std::vector<std::int64_t>& months);

}  // namespace pennaroy
