#pragma once
// The stored month close statuses, from which the front end learns which
// months are closed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/json_write.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// One monthly_closes row: {"year":2024,"month":3,"status":"closed"}.
struct MonthlyCloseStatus {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::string status;  // as stored

  void write_json(JsonWriter& w) const;
};

// Every row, "reopened" ones included, by year then month. The caller holds AppDb.
Result<std::vector<MonthlyCloseStatus>> load_monthly_close_statuses_from_conn(Db& db);

// Any signed-in role.
Result<std::vector<MonthlyCloseStatus>> list_monthly_close_statuses(std::string_view session_token,
                                                                    AppState& state);

}  // namespace pennaroy
