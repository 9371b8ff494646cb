/*
 * Each record is written through JsonWriter's chained calls. The member order here is the key
 * order the front end receives, with camelCase keys for the snake_case fields.
 */
#include "funds/records.h"

namespace pennaroy {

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

}  // namespace pennaroy
