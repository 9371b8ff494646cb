/*
 * Writes each payment record as one JSON object through the chained JsonWriter calls. Keys are
 * camelCase and follow field order. The optional ids are handed to member unchanged. A batch nests
 * its lines under "lines", and each line is written by ConferenceRemittance::write_json. So every
 * line has the same shape as a remittance in the standalone list.
 */
#include "payments/records.h"

namespace pennaroy {

void Expense::write_json(JsonWriter& w) const {
  // These key names are what the front end reads, so renaming a key changes the data it receives.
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
  // "lines" is written last, after status. The key is emitted first and the array follows as its
  // value before the object closes.
  write_json_list(w, lines);
  w.end_object();
}

}  // namespace pennaroy
