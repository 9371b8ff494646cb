#pragma once
// The records the month reports share: the input naming one month of a year
// and one line of a report or summary. They sit below the payments and
// close layers because the conference report and the summaries both use them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/args.h"
#include "base/json_write.h"
#include "base/result.h"

namespace pennaroy {

// One line of a report or summary: a fund, an account or (in the annual
// summary) a month. `id` is null for donations stored without a fund or
// account id and for month lines.
struct MonthlyLineItem {
  std::optional<std::int64_t> id;
  std::string name;
  std::int64_t total_cents = 0;

  void write_json(JsonWriter& w) const;
};

// A month of a year: the input of the monthly summary and the conference report.
struct MonthlySummaryInput {
  static constexpr std::string_view kName = "MonthlySummaryInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t year = 0;
  std::int64_t month = 0;
  static Result<MonthlySummaryInput> read(const InputReader& r);
};

}  // namespace pennaroy
