/*
 * Writes each admin record as one JSON object through JsonWriter, chaining members in declared
 * order under camel-case keys. UserAccount adds the isActive flag and the createdAt text.
 * LocalUser carries only name, username and role. ChurchProfile uses the same ten keys that
 * UpdateChurchProfileInput::read and InitialSetupInput::read take as input names.
 */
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

// No id and no active flag: the front end gets only what it displays for the signed-in user.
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

}  // namespace pennaroy
