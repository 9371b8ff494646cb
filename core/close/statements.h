#pragma once
// Annual donor statements: each donor's posted donations of one calendar
// year with the year's total, for every donor who gave or for one. The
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

namespace pennaroy {

struct AnnualStatementsInput {
  static constexpr std::string_view kName = "AnnualStatementsInput";
  static constexpr std::size_t kFields = 3;
  std::int64_t year = 0;
  std::string language;
  std::optional<std::int64_t> donor_id;  // null or absent: every donor
  static Result<AnnualStatementsInput> read(const InputReader& r);
};

struct AnnualStatementDonation {
  std::string date;
  std::string fund;  // the name stored on the donation
  std::int64_t amount_cents = 0;
  std::string reference;

  void write_json(JsonWriter& w) const;
};

struct AnnualDonorStatement {
  std::int64_t donor_id = 0;
  std::string donor_name;
  std::string donor_email;
  std::string donor_phone;
  std::string language;  // "English" or "Spanish"
  std::int64_t year = 0;
  std::int64_t total_cents = 0;
  std::vector<AnnualStatementDonation> donations;  // oldest first

  void write_json(JsonWriter& w) const;
};

inline constexpr const char* kStatementYearInvalidText = "Enter a valid statement year.";

// "Spanish" for the trimmed texts "Spanish" and "Español" exactly, else "English".
std::string statement_language(std::string_view requested);

// Any signed-in role. Years outside 1900..2200 are refused before the
// database is touched.
Result<std::vector<AnnualDonorStatement>> get_annual_donor_statements(
    const AnnualStatementsInput& input, std::string_view session_token, AppState& state);

}  // namespace pennaroy
