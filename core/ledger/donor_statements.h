#pragma once
// The donor statements' reads: each donor's posted donations of a date range
// with their total, for every donor who gave or for one.
//
// This read crosses subsystems: the annual statements (close/) read the
// donors' and donations' tables, which the donations subsystem writes and
// close may not include; it lives here with the other such reads (see
// balances.h). Read-only; the caller holds AppDb.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_write.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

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

// The donors with a posted donation dated in [start, end] (both inclusive),
// or only `donor_id` when given, in name order without regard to case,
// inactive donors included and those whose total is not above zero left
// out; each with its donations oldest first. `language` and `year` are
// copied onto every statement.
Result<std::vector<AnnualDonorStatement>> load_donor_statements(
    Db& db, const std::string& start, const std::string& end, std::optional<std::int64_t> donor_id,
    const std::string& language, std::int64_t year);

}  // namespace pennaroy
