/*
 * Writes one report line as a JSON object with keys id, name and totalCents, and reads a month
 * input from two positional arguments, year then month.
 */
#include "period/report_records.h"

namespace pennaroy {

void MonthlyLineItem::write_json(JsonWriter& w) const {
  w.begin_object().member("id", id).member("name", name).member("totalCents", total_cents);
  w.end_object();
}

Result<MonthlySummaryInput> MonthlySummaryInput::read(const InputReader& r) {
  MonthlySummaryInput in;
  PR_ASSIGN(in.year, r.i64(0, "year"));
  PR_ASSIGN(in.month, r.i64(1, "month"));
  return in;
}

}  // namespace pennaroy
