#include "admin/records.h"

namespace pennaroy {

void Department::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("name", name)
      .member("description", description)
      .member("status", status)
      .end_object();
}

void UserAccount::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("fullName", full_name)
      .member("username", username)
      .member("role", role)
      .member("isActive", is_active)
      .member("createdAt", created_at)
      .end_object();
}

void LocalUser::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("fullName", full_name)
      .member("username", username)
      .member("role", role)
      .end_object();
}

void ChurchProfile::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("churchName", church_name)
      .member("address", address)
      .member("city", city)
      .member("state", state)
      .member("zipCode", zip_code)
      .member("phone", phone)
      .member("email", email)
      .member("defaultLanguage", default_language)
      .member("dateFormat", date_format)
      .member("logoPath", logo_path)
      .end_object();
}

void AppSnapshot::write_json(JsonWriter& w) const {
  // A large church's snapshot is tens of megabytes: room for all of it is
  // made once, up front.
  w.reserve_more(4096 + json_list_size_estimate(donors) + json_list_size_estimate(donations) +
                 json_list_size_estimate(expenses) + json_list_size_estimate(internal_transfers) +
                 json_list_size_estimate(conference_remittances) +
                 json_list_size_estimate(conference_remittance_batches) +
                 json_list_size_estimate(funds) + json_list_size_estimate(accounts) +
                 json_list_size_estimate(weekly_batches) + json_list_size_estimate(departments));
  w.begin_object().key("churchProfile");
  church_profile.write_json(w);
  w.key("user");
  user.write_json(w);
  w.member("sessionToken", session_token).member("recoveryKey", recovery_key);
  w.key("donors");
  write_json_list(w, donors);
  w.key("donations");
  write_json_list(w, donations);
  w.key("expenses");
  write_json_list(w, expenses);
  w.key("internalTransfers");
  write_json_list(w, internal_transfers);
  w.key("conferenceRemittances");
  write_json_list(w, conference_remittances);
  w.key("conferenceRemittanceBatches");
  write_json_list(w, conference_remittance_batches);
  w.key("funds");
  write_json_list(w, funds);
  w.key("accounts");
  write_json_list(w, accounts);
  w.key("weeklyBatches");
  write_json_list(w, weekly_batches);
  w.key("departments");
  write_json_list(w, departments);
  w.end_object();
}

}  // namespace pennaroy
