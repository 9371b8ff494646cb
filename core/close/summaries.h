#pragma once
// The board's monthly and annual summaries: posted donations as income,
// posted expenses as expense (transfers and remittances count in neither),
// the period's close status, income by fund and by account, and one English
// board sentence. Read-only; the loaders run on a connection the caller
// holds under AppDb.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/json_write.h"
#include "base/result.h"
#include "period/report_records.h"
#include "store/db.h"

namespace pennaroy {

struct MonthlySummary {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t total_income_cents = 0;
  std::int64_t total_expense_cents = 0;
  std::int64_t net_cents = 0;
  std::string close_status;  // "closed", "reopened", or "open" without a readable row
  std::string close_notes;
  std::string closed_at;  // "" unless closed
  std::vector<MonthlyLineItem> by_fund;
  std::vector<MonthlyLineItem> by_account;
  std::string board_summary;

  void write_json(JsonWriter& w) const;
};

// An active fund or account below zero at a period's last day.
struct AnnualCloseBalanceWarning {
  std::string name;
  std::int64_t balance_cents = 0;

  void write_json(JsonWriter& w) const;
};

struct AnnualSummary {
  std::int64_t year = 0;
  std::int64_t total_income_cents = 0;
  std::int64_t total_expense_cents = 0;
  std::int64_t net_cents = 0;
  std::string close_status;
  std::string close_notes;
  std::string closed_at;
  std::vector<MonthlyLineItem> by_fund;
  std::vector<MonthlyLineItem> by_account;
  std::vector<MonthlyLineItem> by_month;  // twelve lines named YYYY-MM
  std::string board_summary;
  std::vector<std::int64_t> unclosed_months;
  std::vector<AnnualCloseBalanceWarning> negative_funds;
  std::vector<AnnualCloseBalanceWarning> negative_accounts;

  void write_json(JsonWriter& w) const;
};

struct AnnualSummaryInput {
  static constexpr std::string_view kName = "AnnualSummaryInput";
  static constexpr std::size_t kFields = 1;
  std::int64_t year = 0;
  static Result<AnnualSummaryInput> read(const InputReader& r);
};

// "YYYY-MM" of a month (the year zero-padded to four characters as in the
// month's date range), or "Month must be between 1 and 12.".
Result<std::string> month_label(std::int64_t year, std::int64_t month);

// The money of the board sentences: "$" then the cents divided by 100 as a
// double with two decimals, no grouping, a minus sign after the dollar sign.
std::string board_dollars(std::int64_t cents);

Result<MonthlySummary> load_monthly_summary_from_conn(Db& db, std::int64_t year,
                                                      std::int64_t month);
Result<AnnualSummary> load_annual_summary_from_conn(Db& db, std::int64_t year);

// Any signed-in role; nothing is written.
Result<MonthlySummary> get_monthly_summary(const MonthlySummaryInput& input,
                                           std::string_view session_token, AppState& state);
Result<AnnualSummary> get_annual_summary(const AnnualSummaryInput& input,
                                         std::string_view session_token, AppState& state);

}  // namespace pennaroy
