/*
 * Implements the donation commands: each reads its fixed-position input and checks the money
 * session and the amount or reason before taking the database lock. Under the lock it runs the
 * period-lock and weekly-batch checks, writes one audited statement and answers the three reloaded
 * lists. create_donation calls check_new_donation, record_new_donation and load_donation_lists in
 * that order on one held connection. Correction and void read the stored row's date and audit
 * image before writing, and both images come from donation_audit_json.
 */
#include "donations/donations.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "base/utf8.h"
#include "donations/loaders.h"
#include "funds/audited_write.h"
#include "period/period_lock.h"

namespace pennaroy {

// Reads the seven fields at consecutive positions from `first`: with first 0 the date is position
// 0 and the reference 6, and with first 1 (the update) they shift to 1 and 7, leaving 0 for the
// id. The first field that fails stops the read.
Result<NewDonationInput> NewDonationInput::read_fields(const InputReader& r, std::size_t first) {
  NewDonationInput in;
  PR_ASSIGN(in.date, r.text(first, "date"));
  PR_ASSIGN(in.donor_id, r.i64(first + 1, "donorId"));
  PR_ASSIGN(in.weekly_batch_id, r.opt_i64(first + 2, "weeklyBatchId"));
  PR_ASSIGN(in.fund, r.text(first + 3, "fund"));
  PR_ASSIGN(in.account, r.text(first + 4, "account"));
  PR_ASSIGN(in.amount_cents, r.amount_cents(first + 5, "amountCents"));
  PR_ASSIGN(in.reference, r.text(first + 6, "reference"));
  return in;
}

Result<NewDonationInput> NewDonationInput::read(const InputReader& r) { return read_fields(r, 0); }

Result<UpdateDonationInput> UpdateDonationInput::read(const InputReader& r) {
  UpdateDonationInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.donation, NewDonationInput::read_fields(r, 1));
  return in;
}

Result<VoidDonationInput> VoidDonationInput::read(const InputReader& r) {
  VoidDonationInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.reason, r.text(1, "reason"));
  return in;
}

// The lists go out as an array of three arrays with no keys, so the order donors, donations,
// weekly batches is their only label.
void DonationLists::write_json(JsonWriter& w) const {
  // Every donation change answers the whole donation list: room is made once.
  w.reserve_more(64 + json_list_size_estimate(donors) + json_list_size_estimate(donations) +
                 json_list_size_estimate(weekly_batches));
  w.begin_array();
  write_json_list(w, donors);
  write_json_list(w, donations);
  write_json_list(w, weekly_batches);
  w.end_array();
}

std::string donation_audit_json(std::string_view date, std::int64_t donor_id,
                                std::optional<std::int64_t> weekly_batch_id, std::string_view fund,
                                std::string_view account, std::int64_t amount_cents,
                                std::string_view reference) {
  // nlohmann::json keeps object keys in a sorted map by default, which is what gives the image its
  // byte-ordered keys.
  nlohmann::json image = {{"account", account},
                          {"amountCents", amount_cents},
                          {"date", date},
                          {"donorId", donor_id},
                          {"fund", fund},
                          {"reference", reference},
                          {"weeklyBatchId", nullptr}};
  // An absent batch is kept as an explicit null rather than left out, so every image has the same
  // seven keys.
  if (weekly_batch_id) image["weeklyBatchId"] = *weekly_batch_id;
  return audit_image(image);
}

namespace {

// The caller chooses the failure text: update reports a missing or voided row as not editable, and
// void reports it as already voided.
Result<std::string> stored_donation_date(Db& db, std::int64_t id, const char* failure_text) {
  return read_row_by_id<std::string>(
      db, "SELECT donation_date FROM donations WHERE id = ?1 AND status = 'posted'", id,
      failure_text, [](const Stmt& s) { return s.col_text(0); });
}

// The stored donation as the audit trail pictures it (the before image).
Result<std::string> stored_donation_image(Db& db, std::int64_t id, const char* failure_text) {
  // The columns are read in the order donation_audit_json takes them, so a stored row and a
  // checked donation with the same values give the same image.
  return read_row_by_id<std::string>(
      db,
      "SELECT donation_date, donor_id, weekly_batch_id, fund, account, amount_cents, reference "
      "FROM donations WHERE id = ?1 AND status = 'posted'",
      id, failure_text, [](const Stmt& s) -> Result<std::string> {
        PR_ASSIGN(std::string date, s.col_text(0));
        PR_ASSIGN(std::int64_t donor_id, s.col_i64(1));
        PR_ASSIGN(std::optional<std::int64_t> batch_id, s.col_opt_i64(2));
        PR_ASSIGN(std::string fund, s.col_text(3));
        PR_ASSIGN(std::string account, s.col_text(4));
        PR_ASSIGN(std::int64_t amount, s.col_i64(5));
        PR_ASSIGN(std::string reference, s.col_text(6));
        return donation_audit_json(date, donor_id, batch_id, fund, account, amount, reference);
      });
}

// The fund and the account by exact name, each failure in the donation's words.
Status resolve_fund_and_account(Db& db, const NewDonationInput& input, CheckedDonation& out) {
  // Both lookups succeed before anything is stored, so a missing account leaves `out` without a
  // fund as well; when both are missing, the fund is reported.
  auto fund = active_fund_ref_by_name(db, input.fund);
  if (!fund) return fail(kDonationFundNotFoundText);
  auto account = active_account_ref_by_name(db, input.account);
  if (!account) return fail(kDonationAccountNotFoundText);
  out.fund = std::move(*fund);
  out.account = std::move(*account);
  return {};
}

// Only the date and the reference are trimmed here; the fund and account are left for
// resolve_fund_and_account.
CheckedDonation checked_values(const NewDonationInput& input) {
  CheckedDonation out;
  out.date = trim(input.date);
  out.donor_id = input.donor_id;
  out.weekly_batch_id = input.weekly_batch_id;
  out.amount_cents = input.amount_cents;
  out.reference = trim(input.reference);
  return out;
}

std::string image_of(const CheckedDonation& d) {
  return donation_audit_json(d.date, d.donor_id, d.weekly_batch_id, d.fund.name, d.account.name,
                             d.amount_cents, d.reference);
}

// Hands the nine donation columns, in the order the insert and the update
// name them (?1 to ?9), to `write`.
template <class Write>
Status with_donation_columns(const CheckedDonation& d, Write&& write) {
  // The insert and the update both bind through this, so the column order is kept in one place;
  // the update adds the id as ?10.
  return write(d.date, d.donor_id, d.weekly_batch_id, d.fund.name, d.fund.id, d.account.name,
               d.account.id, d.amount_cents, d.reference);
}

Status ensure_positive_amount(std::int64_t amount_cents) {
  if (amount_cents <= 0) return fail(kAmountNotPositiveText);
  return {};
}

}  // namespace

// No batch id passes at once; an id with no batch row is refused with the batch-not-found text
// before any status is compared.
Status ensure_weekly_batch_open_for_assignment(Db& db, std::optional<std::int64_t> batch_id) {
  if (!batch_id) return {};
  PR_ASSIGN(std::string status,
            read_row_by_id<std::string>(
                db, "SELECT status FROM weekly_donation_batches WHERE id = ?1", *batch_id,
                kWeeklyBatchNotFoundText, [](const Stmt& s) { return s.col_text(0); }));
  // Only the exact word closes a batch; any other stored status is open.
  if (status == "closed") return fail(kWeeklyBatchClosedForDonationsText);
  return {};
}

// Applies the open-batch rule to the batch the posted donation is in now; a missing or voided
// donation fails as not editable first. Checking only the new batch would let a donation leave a
// closed one.
Status ensure_donation_current_weekly_batch_open(Db& db, std::int64_t donation_id) {
  PR_ASSIGN(
      std::optional<std::int64_t> batch_id,
      read_row_by_id<std::optional<std::int64_t>>(
          db, "SELECT weekly_batch_id FROM donations WHERE id = ?1 AND status = 'posted'",
          donation_id, kDonationNotEditableText, [](const Stmt& s) { return s.col_opt_i64(0); }));
  return ensure_weekly_batch_open_for_assignment(db, batch_id);
}

Result<DonationLists> load_donation_lists(Db& db) {
  DonationLists lists;
  PR_ASSIGN(lists.donors, load_donors_from_conn(db));
  PR_ASSIGN(lists.donations, load_donations_from_conn(db));
  PR_ASSIGN(lists.weekly_batches, load_weekly_batches_from_conn(db));
  return lists;
}

// The checks run in this order and the first failure is reported: the trimmed date's period lock,
// the fund and account lookups, then the target batch.
Result<CheckedDonation> check_new_donation(Db& db, const NewDonationInput& input) {
  CheckedDonation d = checked_values(input);
  PR_TRY(ensure_input_date_editable(db, d.date));
  PR_TRY(resolve_fund_and_account(db, input, d));
  PR_TRY(ensure_weekly_batch_open_for_assignment(db, d.weekly_batch_id));
  return d;
}

// row_for takes the id that commit_audited_statement passes it; the summary shows raw cents, e.g.
// an amount of 1250 gives "Donation created: 1250".
Status record_new_donation(Db& db, AuditJournal& journal, const CheckedDonation& d) {
  auto row_for = [&](std::int64_t id) {
    return AuditRow{.action = "create",
                    .entity_type = "donation",
                    .entity_id = id,
                    .summary = "Donation created: " + std::to_string(d.amount_cents),
                    .after_json = image_of(d)};
  };
  return with_donation_columns(d, [&](const auto&... columns) {
    return commit_audited_statement(db, journal,
                                    "INSERT INTO donations (donation_date, donor_id, "
                                    "weekly_batch_id, fund, fund_id, account, account_id, "
                                    "amount_cents, reference) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                                    "?8, ?9)",
                                    row_for, nullptr, columns...);
  });
}

Result<DonationLists> create_donation(const NewDonationInput& input, std::string_view session_token,
                                      AppState& state) {
  // The session and the amount are checked before the lock, so a bad token or an amount of 0 or
  // less never waits on the database.
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_TRY(ensure_positive_amount(input.amount_cents));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(CheckedDonation donation, check_new_donation(*db, input));
  PR_TRY(record_new_donation(*db, state.journal, donation));
  return load_donation_lists(*db);
}

Result<DonationLists> update_donation(const UpdateDonationInput& input,
                                      std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  PR_TRY(ensure_positive_amount(input.donation.amount_cents));
  PR_ASSIGN(auto db, state.db.lock());
  // The update runs its checks inline in this order: the new date's month, the donation's current
  // batch, the target batch, the stored date's month, then the fund and account lookups.
  CheckedDonation d = checked_values(input.donation);
  PR_TRY(ensure_input_date_editable(*db, d.date));
  // Both batches must be open: moving a donation from open batch 3 into closed batch 5 passes here
  // and fails on the next line, and the reverse fails here.
  PR_TRY(ensure_donation_current_weekly_batch_open(*db, input.id));
  PR_TRY(ensure_weekly_batch_open_for_assignment(*db, d.weekly_batch_id));
  // The stored date's month is checked too, so a donation in a locked month cannot be taken out of
  // it by giving it an open date.
  PR_ASSIGN(std::string stored_date, stored_donation_date(*db, input.id, kDonationNotEditableText));
  PR_TRY(ensure_month_editable(*db, stored_date));
  PR_TRY(resolve_fund_and_account(*db, input.donation, d));
  PR_ASSIGN(std::string before, stored_donation_image(*db, input.id, kDonationNotEditableText));

  const AuditRow row{.action = "update",
                     .entity_type = "donation",
                     .entity_id = input.id,
                     .summary = "Donation corrected/edited",
                     .before_json = before,
                     .after_json = image_of(d)};
  // The number of rows changed is not examined.
  PR_TRY(with_donation_columns(d, [&](const auto&... columns) {
    // The nine columns bind ?1 to ?9 and the id binds ?10; the status condition keeps a voided row
    // from being changed.
    return commit_audited_statement(*db, state.journal,
                                    "UPDATE donations SET donation_date = ?1, donor_id = ?2, "
                                    "weekly_batch_id = ?3, fund = ?4, fund_id = ?5, account = ?6, "
                                    "account_id = ?7, amount_cents = ?8, reference = ?9 "
                                    "WHERE id = ?10 AND status = 'posted'",
                                    row, nullptr, columns..., input.id);
  }));
  return load_donation_lists(*db);
}

Result<DonationLists> void_donation(const VoidDonationInput& input, std::string_view session_token,
                                    AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  // A reason of only spaces trims to empty and is refused before the lock is taken.
  const std::string reason = trim(input.reason);
  if (reason.empty()) return fail(kVoidReasonRequiredText);
  PR_ASSIGN(auto db, state.db.lock());
  // The stored row is read first, so a voided donation is reported before
  // any period or batch check.
  PR_ASSIGN(std::string stored_date,
            stored_donation_date(*db, input.id, kDonationAlreadyVoidedText));
  // A void changes only the stored row, so only the stored date's month is checked.
  PR_TRY(ensure_month_editable(*db, stored_date));
  PR_TRY(ensure_donation_current_weekly_batch_open(*db, input.id));
  PR_ASSIGN(std::string before, stored_donation_image(*db, input.id, kDonationAlreadyVoidedText));

  // The after image holds only the two changed fields, not a full donation image.
  const AuditRow row{.action = "void",
                     .entity_type = "donation",
                     .entity_id = input.id,
                     .summary = "Donation voided: " + reason,
                     .before_json = before,
                     .after_json = audit_image({{"reason", reason}, {"status", "voided"}})};
  // The row stays in the table as voided; the loaders read posted rows only, so it drops out of
  // the donation list and out of the donor and batch totals.
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "UPDATE donations SET status = 'voided', void_reason = ?1 WHERE id = ?2 AND status = "
      "'posted'",
      row, nullptr, reason, input.id));
  return load_donation_lists(*db);
}

}  // namespace pennaroy
