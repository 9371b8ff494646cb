#pragma once
// The church and its users: the stored records handed to the front end. Each
// writes itself as one compact JSON object with its keys in declared order;
// absent ids are written as null, texts are never null (an empty text is "").
#include <cstdint>
#include <string>

#include "base/json_write.h"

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

}  // namespace pennaroy
