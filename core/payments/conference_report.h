#pragma once
// The conference report: a month's posted donations to the funds whose scope
// is now 'conference', summed per fund, with their total and one sentence.
// Read-only; any signed-in role may ask for it.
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

namespace pennaroy {

struct ConferenceReport {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t total_cents = 0;
  std::vector<MonthlyLineItem> by_fund;
  std::string summary;

  void write_json(JsonWriter& w) const;
};

Result<ConferenceReport> get_conference_report(const MonthlySummaryInput& input,
                                               std::string_view session_token, AppState& state);

}  // namespace pennaroy
