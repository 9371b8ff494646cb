/*
 * Pairs each list query with a row reader that maps its columns by position into a Donor, Donation
 * or WeeklyBatch. Each pair serves both a loader, which builds a vector, and a writer, which
 * streams the same rows as JSON from the same statement. Totals are sums of posted donations
 * computed in SQL with clamped_sum.
 */
#include "donations/loaders.h"

#include <string_view>

#include "base/money.h"
#include "store/rows.h"

namespace pennaroy {
namespace {

// The LEFT JOIN keeps donors with no donations, and COALESCE turns their NULL sum into 0; a voided
// donation adds 0. Names sort ignoring ASCII case.
constexpr std::string_view kDonorsSql =
    "SELECT donors.id, donors.name, donors.email, donors.phone, donors.preferred_language, "
    "COALESCE(clamped_sum(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 "
    "END), 0) AS year_total_cents, CASE WHEN donors.is_active = 1 THEN 'Active' ELSE "
    "'Inactive' END AS status FROM donors LEFT JOIN donations ON donations.donor_id = "
    "donors.id GROUP BY donors.id ORDER BY donors.name COLLATE NOCASE";

// The INNER JOIN leaves out a donation whose donor row is missing; donations on the same date come
// newest id first.
constexpr std::string_view kDonationsSql =
    "SELECT donations.id, donations.donation_date, donations.donor_id, "
    "donations.weekly_batch_id, donors.name, donations.fund, donations.fund_id, "
    "donations.account, donations.account_id, donations.amount_cents, donations.reference "
    "FROM donations INNER JOIN donors ON donors.id = donations.donor_id WHERE "
    "donations.status = 'posted' ORDER BY donations.donation_date DESC, donations.id DESC";

// Counted totals, close times and close notes that are NULL read as 0 or "", so a batch never
// closed still yields values; total_cents sums posted donations only.
constexpr std::string_view kWeeklyBatchesSql =
    "SELECT weekly_donation_batches.id, weekly_donation_batches.title, "
    "weekly_donation_batches.week_start_date, weekly_donation_batches.week_end_date, "
    "weekly_donation_batches.deposit_date, weekly_donation_batches.status, "
    "weekly_donation_batches.notes, COALESCE(weekly_donation_batches.counted_total_cents, 0) "
    "AS counted_total_cents, COALESCE(weekly_donation_batches.closed_at, '') AS closed_at, "
    "COALESCE(weekly_donation_batches.close_notes, '') AS close_notes, "
    "COALESCE(clamped_sum(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 "
    "END), 0) AS total_cents FROM weekly_donation_batches LEFT JOIN donations ON "
    "donations.weekly_batch_id = weekly_donation_batches.id GROUP BY "
    "weekly_donation_batches.id ORDER BY weekly_donation_batches.week_start_date DESC, "
    "weekly_donation_batches.id DESC";

// Column positions follow kDonorsSql's select list, so a change to one needs the same change to
// the other.
Donor read_donor(RowReader& r) {
  Donor d;
  d.id = r.i64(0);
  d.name = r.text(1);
  d.email = r.text(2);
  d.phone = r.text(3);
  d.preferred_language = r.text(4);
  d.year_total_cents = r.i64(5);
  d.status = r.text(6);
  return d;
}

Donation read_donation(RowReader& r) {
  Donation d;
  d.id = r.i64(0);
  d.date = r.text(1);
  d.donor_id = r.i64(2);
  d.weekly_batch_id = r.opt_i64(3);
  d.donor = r.text(4);
  d.fund = r.text(5);
  d.fund_id = r.opt_i64(6);
  d.account = r.text(7);
  d.account_id = r.opt_i64(8);
  d.amount_cents = r.i64(9);
  d.reference = r.text(10);
  return d;
}

WeeklyBatch read_weekly_batch(RowReader& r) {
  WeeklyBatch b;
  b.id = r.i64(0);
  b.title = r.text(1);
  b.week_start_date = r.text(2);
  b.week_end_date = r.text(3);
  b.deposit_date = r.text(4);
  b.status = r.text(5);
  b.notes = r.text(6);
  // E.g. counted 10000 against a posted total of 9500 gives a difference of 500; a shortfall gives
  // a negative difference.
  b.counted_total_cents = r.i64(7);
  b.closed_at = r.text(8);
  b.close_notes = r.text(9);
  b.total_cents = r.i64(10);
  // A difference beyond 64 bits reads as the nearest bound: a list that
  // failed here would lock everyone out at sign-in.
  b.difference_cents = subtract_cents(b.counted_total_cents, b.total_cents);
  return b;
}

}  // namespace

Result<std::vector<Donor>> load_donors_from_conn(Db& db) {
  return load_list<Donor>(db, kDonorsSql, read_donor);
}

Result<std::vector<Donation>> load_donations_from_conn(Db& db) {
  // Only the donations load passes a size hint, taken from the donations table.
  return load_list<Donation>(db, kDonationsSql, read_donation, list_size_hint(db, "donations"));
}

Result<std::vector<WeeklyBatch>> load_weekly_batches_from_conn(Db& db) {
  return load_list<WeeklyBatch>(db, kWeeklyBatchesSql, read_weekly_batch);
}

Status write_donors_json(Db& db, JsonWriter& w) {
  return write_list(db, kDonorsSql, read_donor, w);
}

Status write_donations_json(Db& db, JsonWriter& w) {
  return write_list(db, kDonationsSql, read_donation, w, list_size_hint(db, "donations"));
}

Status write_weekly_batches_json(Db& db, JsonWriter& w) {
  return write_list(db, kWeeklyBatchesSql, read_weekly_batch, w);
}

}  // namespace pennaroy
