#pragma once
// Expenses, internal transfers and conference remittances: the stored
// records handed to the front end. Each writes itself as one compact JSON
// object with its keys in declared order; absent ids are written as null,
// texts are never null (an empty text is "").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_write.h"

namespace pennaroy {

struct Expense {
  std::int64_t id = 0;
  std::string date;
  std::string payee;
  std::string fund;
  std::optional<std::int64_t> fund_id;
  std::string account;
  std::optional<std::int64_t> account_id;
  std::int64_t amount_cents = 0;
  std::string category;
  std::string reference;
  std::string notes;

  void write_json(JsonWriter& w) const;
};

struct InternalTransfer {
  std::int64_t id = 0;
  std::string date;
  std::string from_fund;
  std::optional<std::int64_t> from_fund_id;
  std::string to_fund;
  std::optional<std::int64_t> to_fund_id;
  std::string from_account;
  std::optional<std::int64_t> from_account_id;
  std::string to_account;
  std::optional<std::int64_t> to_account_id;
  std::int64_t amount_cents = 0;
  std::string reference;
  std::string notes;

  void write_json(JsonWriter& w) const;
};

struct ConferenceRemittance {
  std::int64_t id = 0;
  std::string date;
  std::string fund;
  std::optional<std::int64_t> fund_id;
  std::string account;
  std::optional<std::int64_t> account_id;
  std::int64_t amount_cents = 0;
  std::string recipient;
  std::string reference;
  std::string notes;
  std::string status;

  void write_json(JsonWriter& w) const;
};

struct ConferenceRemittanceBatch {
  std::int64_t id = 0;
  std::string date;
  std::string account;
  std::optional<std::int64_t> account_id;
  std::int64_t total_cents = 0;
  std::string recipient;
  std::string reference;
  std::string notes;
  std::string status;
  std::vector<ConferenceRemittance> lines;  // posted lines, lowest id first

  void write_json(JsonWriter& w) const;
};

}  // namespace pennaroy
