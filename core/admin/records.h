#pragma once
// The church, its users and the sign-in snapshot: the stored records handed to the front end. Each
// writes itself as one compact JSON object with its keys in declared order;
// absent ids are written as null, texts are never null (an empty text is "").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_write.h"
#include "donations/records.h"
#include "funds/records.h"
#include "payments/records.h"

namespace pennaroy {

struct Department {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::string status;

  void write_json(JsonWriter& w) const;
};

// One user as the user list shows it.
struct UserAccount {
  std::int64_t id = 0;
  std::string full_name;
  std::string username;
  std::string role;
  bool is_active = false;
  std::string created_at;

  void write_json(JsonWriter& w) const;
};

// The signed-in user: no id, no password data.
struct LocalUser {
  std::string full_name;
  std::string username;
  std::string role;

  void write_json(JsonWriter& w) const;
};

struct ChurchProfile {
  std::string church_name;
  std::string address;
  std::string city;
  std::string state;
  std::string zip_code;
  std::string phone;
  std::string email;
  std::string default_language;
  std::string date_format;
  std::string logo_path;

  void write_json(JsonWriter& w) const;
};

// Everything the front end starts a session with (the answer of sign-in
// and of first-run setup).
struct AppSnapshot {
  ChurchProfile church_profile;
  LocalUser user;
  std::string session_token;
  std::optional<std::string> recovery_key;  // set only by first-run setup
  std::vector<Donor> donors;
  std::vector<Donation> donations;
  std::vector<Expense> expenses;
  std::vector<InternalTransfer> internal_transfers;
  std::vector<ConferenceRemittance> conference_remittances;
  std::vector<ConferenceRemittanceBatch> conference_remittance_batches;
  std::vector<Fund> funds;
  std::vector<Account> accounts;
  std::vector<WeeklyBatch> weekly_batches;
  std::vector<Department> departments;

  void write_json(JsonWriter& w) const;
};

}  // namespace pennaroy
