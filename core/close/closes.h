#pragma once
// Month and year close and reopen. A close passes its gates (the year, the
// period's own status, open weekly batches for a month, twelve closed months
// for a year, no active fund or account below zero at the period's last day)
// and then writes the period's row, its audit row and its journal event as
// one audited change; a reopen needs a reason. Each answers the period's
// fresh summary, reloaded under the same database lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/args.h"
#include "base/core_texts.h"  // the refusals the page matches
#include "base/result.h"
#include "close/summaries.h"

namespace pennaroy {

// Input of close_month and reopen_month; `notes` is the reopen reason there.
struct MonthlyCloseInput {
  static constexpr std::string_view kName = "MonthlyCloseInput";
  static constexpr std::size_t kFields = 3;
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::string notes;
  static Result<MonthlyCloseInput> read(const InputReader& r);
};

// Input of close_year and reopen_year; `notes` is the reopen reason there.
struct AnnualCloseInput {
  static constexpr std::string_view kName = "AnnualCloseInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t year = 0;
  std::string notes;
  static Result<AnnualCloseInput> read(const InputReader& r);
};

inline constexpr const char* kMonthReopenReasonText = "A reason is required to reopen a month.";
inline constexpr const char* kMonthAlreadyClosedText = "This month is already closed.";
inline constexpr const char* kMonthNotClosedText = "Only a closed month can be reopened.";

inline constexpr const char* kYearReopenReasonText =
    "A reason is required to reopen a closed year.";
inline constexpr const char* kYearAlreadyClosedText = "This year is already closed.";
inline constexpr const char* kYearNotClosedText = "Only a closed year can be reopened.";

// Admin or Treasurer.
Result<MonthlySummary> close_month(const MonthlyCloseInput& input, std::string_view session_token,
                                   AppState& state);
Result<MonthlySummary> reopen_month(const MonthlyCloseInput& input, std::string_view session_token,
                                    AppState& state);
Result<AnnualSummary> close_year(const AnnualCloseInput& input, std::string_view session_token,
                                 AppState& state);
Result<AnnualSummary> reopen_year(const AnnualCloseInput& input, std::string_view session_token,
                                  AppState& state);

}  // namespace pennaroy
