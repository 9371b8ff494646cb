/*
 * Writes each stored record as one JSON object by chaining member calls on a JsonWriter, one key
 * per field, in the order the header declares the fields. Leaf records write only their own
 * members. ConferenceRemittanceBatch nests its lines as an array, and AppSnapshot nests the
 * profile, the signed-in user and every list, so one call on the snapshot writes a whole session
 * start. The keys are camelCase forms of the field names, so renaming a key here changes what the
 * front end receives.
 */
#include "store/records.h"

namespace pennaroy {

// Every chain opens with begin_object and closes with end_object, and the members between them
// form this record's object. When the record sits in a list, leaving one out would break the
// enclosing array.
void Fund::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("name", name)
      .member("description", description)
      .member("isDefault", is_default)
      .member("fundScope", fund_scope)
      .member("status", status)
      .end_object();
}

void Account::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("name", name)
      .member("accountType", account_type)
      .member("openingBalanceCents", opening_balance_cents)
      .member("status", status)
      .member("description", description)
      .end_object();
}

void Department::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("name", name)
      .member("description", description)
      .member("status", status)
      .end_object();
}

void Donor::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("name", name)
      .member("email", email)
      .member("phone", phone)
      .member("preferredLanguage", preferred_language)
      .member("yearTotalCents", year_total_cents)
      .member("status", status)
      .end_object();
}

// weeklyBatchId, fundId and accountId carry optionals, which are the ids the header lets be null.
// donorId is always a number.
void Donation::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("date", date)
      .member("donorId", donor_id)
      .member("weeklyBatchId", weekly_batch_id)
      .member("donor", donor)
      .member("fund", fund)
      .member("fundId", fund_id)
      .member("account", account)
      .member("accountId", account_id)
      .member("amountCents", amount_cents)
      .member("reference", reference)
      .end_object();
}

// differenceCents is written as stored. The loader fills it, so a batch built elsewhere writes the
// default 0 unless the field is set.
void WeeklyBatch::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("title", title)
      .member("weekStartDate", week_start_date)
      .member("weekEndDate", week_end_date)
      .member("depositDate", deposit_date)
      .member("status", status)
      .member("notes", notes)
      .member("totalCents", total_cents)
      .member("countedTotalCents", counted_total_cents)
      .member("differenceCents", difference_cents)
      .member("closedAt", closed_at)
      .member("closeNotes", close_notes)
      .end_object();
}

void Expense::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("date", date)
      .member("payee", payee)
      .member("fund", fund)
      .member("fundId", fund_id)
      .member("account", account)
      .member("accountId", account_id)
      .member("amountCents", amount_cents)
      .member("category", category)
      .member("reference", reference)
      .member("notes", notes)
      .end_object();
}

void InternalTransfer::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("date", date)
      .member("fromFund", from_fund)
      .member("fromFundId", from_fund_id)
      .member("toFund", to_fund)
      .member("toFundId", to_fund_id)
      .member("fromAccount", from_account)
      .member("fromAccountId", from_account_id)
      .member("toAccount", to_account)
      .member("toAccountId", to_account_id)
      .member("amountCents", amount_cents)
      .member("reference", reference)
      .member("notes", notes)
      .end_object();
}

void ConferenceRemittance::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("date", date)
      .member("fund", fund)
      .member("fundId", fund_id)
      .member("account", account)
      .member("accountId", account_id)
      .member("amountCents", amount_cents)
      .member("recipient", recipient)
      .member("reference", reference)
      .member("notes", notes)
      .member("status", status)
      .end_object();
}

// The chain stops at key("lines") because write_json_list writes the array as that key's value.
// end_object then closes the batch after the array.
void ConferenceRemittanceBatch::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("id", id)
      .member("date", date)
      .member("account", account)
      .member("accountId", account_id)
      .member("totalCents", total_cents)
      .member("recipient", recipient)
      .member("reference", reference)
      .member("notes", notes)
      .member("status", status)
      .key("lines");
  write_json_list(w, lines);
  w.end_object();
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

// A profile read through the loader gets 'Auto' and '' for dateFormat and logoPath when they are
// unset in the store, because of the loader's COALESCE.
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

// Each key call is followed by exactly one value: either a nested object written by the record
// itself or an array from write_json_list. The profile and user objects come first, then the
// session token and the optional recovery key, then the lists.
void AppSnapshot::write_json(JsonWriter& w) const {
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
