#pragma once
// Donors, donations and weekly batches: the stored records handed to the front end. Each
// writes itself as one compact JSON object with its keys in declared order;
// absent ids are written as null, texts are never null (an empty text is "").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_write.h"

namespace pennaroy {

struct Donor {
  std::int64_t id = 0;
  std::string name;
  std::string email;
  std::string phone;
  std::string preferred_language;
  std::int64_t year_total_cents = 0;  // every posted donation of the donor
  std::string status;

  void write_json(JsonWriter& w) const;
};

// A posted donation with its donor's current name.
struct Donation {
  std::int64_t id = 0;
  std::string date;
  std::int64_t donor_id = 0;
  std::optional<std::int64_t> weekly_batch_id;
  std::string donor;
  std::string fund;
  std::optional<std::int64_t> fund_id;
  std::string account;
  std::optional<std::int64_t> account_id;
  std::int64_t amount_cents = 0;
  std::string reference;

  void write_json(JsonWriter& w) const;
};

struct WeeklyBatch {
  std::int64_t id = 0;
  std::string title;
  std::string week_start_date;
  std::string week_end_date;
  std::string deposit_date;
  std::string status;  // "open" or "closed"
  std::string notes;
  std::int64_t total_cents = 0;  // posted donations of the batch
  std::int64_t counted_total_cents = 0;
  std::int64_t difference_cents = 0;  // counted minus total
  std::string closed_at;              // "" while open
  std::string close_notes;

  void write_json(JsonWriter& w) const;
};

}  // namespace pennaroy
