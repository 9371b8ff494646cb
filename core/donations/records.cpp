/*
 * Writes the three records as JSON objects through chained JsonWriter calls, one member per field
 * under a camelCase name.
 */
#include "donations/records.h"

namespace pennaroy {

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

// donor is the name from the join, beside donorId; weeklyBatchId, fundId and accountId are
// optionals and so may be null.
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

// differenceCents is written as it was set when the row was read; nothing is recomputed here.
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

}  // namespace pennaroy
