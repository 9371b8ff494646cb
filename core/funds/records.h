#pragma once
// Funds and accounts: the stored records handed to the front end. Each
// writes itself as one compact JSON object with its keys in declared order;
// absent ids are written as null, texts are never null (an empty text is "").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_write.h"

namespace pennaroy {

struct Fund {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  bool is_default = false;
  std::string fund_scope;
  std::string status;  // "Active" or "Inactive"

  void write_json(JsonWriter& w) const;
};

struct Account {
  std::int64_t id = 0;
  std::string name;
  std::string account_type;
  std::int64_t opening_balance_cents = 0;
  std::string status;  // written before the description
  std::string description;

  void write_json(JsonWriter& w) const;
};

}  // namespace pennaroy
