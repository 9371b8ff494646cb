#pragma once
// Annual donor statements: each donor's posted donations of one calendar
// year with the year's total, for every donor who gave or for one (read by
// ledger/donor_statements.h, whose records these are). The
// letter language is chosen once for the whole run; donors' own preferred
// languages are not consulted. Read-only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/json_write.h"
#include "base/result.h"
#include "ledger/donor_statements.h"

namespace pennaroy {

struct AnnualStatementsInput {
  static constexpr std::string_view kName = "AnnualStatementsInput";
  static constexpr std::size_t kFields = 3;
  std::int64_t year = 0;
  std::string language;
  std::optional<std::int64_t> donor_id;  // null or absent: every donor
  static Result<AnnualStatementsInput> read(const InputReader& r);
};

inline constexpr const char* kStatementYearInvalidText = "Enter a valid statement year.";

// "Spanish" for the trimmed texts "Spanish" and "Español" exactly, else "English".
std::string statement_language(std::string_view requested);

// Any signed-in role. Years outside 1900..2200 are refused before the
// database is touched.
Result<std::vector<AnnualDonorStatement>> get_annual_donor_statements(
    const AnnualStatementsInput& input, std::string_view session_token, AppState& state);

}  // namespace pennaroy
