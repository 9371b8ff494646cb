#pragma once
// The stored records handed to the front end. Each writes itself as one
// compact JSON object with its keys in declared order; absent ids are
// written as null, texts are never null (an empty text is "").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/json_write.h"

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

struct Department {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::string status;

  void write_json(JsonWriter& w) const;
};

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
