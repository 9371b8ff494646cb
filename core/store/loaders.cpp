/*
 * Turns each stored list into records. A fixed SQL text per list is prepared on the caller's
 * connection and stepped through collect_rows, and a mapper lambda reads each row by column
 * position through a RowReader. RowReader keeps only the first column error of a row, so a mapper
 * reads every field without checks and collect refuses the row afterwards. The column positions in
 * each mapper must match the SELECT list of its SQL text: a column of the same type at a moved
 * position is read without any error, and one of another type fails the row. Conference remittance
 * batches take a second pass that loads each batch's lines with one reused statement.
 */
#include "store/loaders.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "shell/error_text.h"

namespace pennaroy {
namespace {

// Reads the columns of the current row by position with the strict kinds of
// the lists: integer (integers only), text (valid UTF-8 only) and
// nullable integer. The first column that cannot be read is kept as the
// row's error; later reads of the same row answer defaults.
class RowReader {
 public:
  explicit RowReader(const Stmt& stmt) : stmt_(stmt) {}

  // On failure this answers 0. The record built from it is discarded by collect or
  // load_church_profile, so the 0 never reaches the front end.
  std::int64_t i64(int col) { return take(stmt_.col_i64(col), std::int64_t{0}); }

  // NULL answers nullopt without error. A value of another stored type is an error and also
  // answers nullopt.
  std::optional<std::int64_t> opt_i64(int col) {
    return take(stmt_.col_opt_i64(col), std::optional<std::int64_t>{});
  }

  // NULL is refused here. A text column that may be NULL therefore needs a default in the SQL, as
  // the COALESCE(..., '') columns have.
  std::string text(int col) { return take(stmt_.col_text(col), std::string{}); }

  // 1 reads as true, any other integer as false.
  bool flag(int col) { return i64(col) == 1; }

  // Keeps the earlier error, so a value check made after the reads cannot hide a column failure
  // that came first.
  void set_error(std::string text) {
    if (!error_) error_ = std::move(text);
  }
  const std::optional<std::string>& error() const { return error_; }

 private:
  // The column read has already run by the time take is called, because it is the argument. After
  // a first error, later reads still reach SQLite, but their answers are discarded.
  template <class T>
  T take(Result<T> r, T fallback) {
    if (error_) return fallback;
    if (!r) {
      error_ = std::move(r).error();
      return fallback;
    }
    return std::move(*r);
  }

  // A reference, so the reader sees whatever row the statement currently stands on. It is made
  // afresh for each row and must not outlive the statement.
  const Stmt& stmt_;
  std::optional<std::string> error_;
};

// Runs a prepared statement to its end, mapping each row with `map`; the
// first failure (step or column) ends it and nothing gathered is kept.
template <class T, class Map>
Result<std::vector<T>> collect(Stmt& stmt, Map&& map) {
  // map receives the RowReader and never the statement, so it cannot see an error itself. The
  // check after map turns the reader's first error into the failure of the row.
  return collect_rows<T>(stmt, [&map](const Stmt& current) -> Result<T> {
    RowReader row(current);
    T record = map(row);
    if (row.error()) return fail(*row.error());
    return record;
  });
}

template <class T, class Map>
Result<std::vector<T>> load_list(Db& db, std::string_view sql, Map&& map) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  // A prepare failure, such as a missing table or column, is answered before any row is read.
  return collect<T>(stmt, std::forward<Map>(map));
}

// The status text is made in SQL. is_active 1 gives 'Active', and any other value, NULL included,
// gives 'Inactive'.
constexpr std::string_view kFundsSql =
    "SELECT id, name, description, is_default, fund_scope, CASE WHEN is_active = 1 THEN "
    "'Active' ELSE 'Inactive' END FROM funds ORDER BY name COLLATE NOCASE";

constexpr std::string_view kAccountsSql =
    "SELECT id, name, account_type, opening_balance_cents, CASE WHEN is_active = 1 THEN "
    "'Active' ELSE 'Inactive' END, description FROM accounts ORDER BY name COLLATE NOCASE";

constexpr std::string_view kDepartmentsSql =
    "SELECT id, name, description, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END "
    "FROM departments ORDER BY name COLLATE NOCASE";

// The LEFT JOIN keeps donors with no donations: their SUM is NULL and COALESCE makes it 0.
// Donations that are not posted add 0; for example, posted 1500 and 2500 plus a 1000 of another
// status give 4000.
constexpr std::string_view kDonorsSql =
    "SELECT donors.id, donors.name, donors.email, donors.phone, donors.preferred_language, "
    "COALESCE(SUM(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 "
    "END), 0) AS year_total_cents, CASE WHEN donors.is_active = 1 THEN 'Active' ELSE "
    "'Inactive' END AS status FROM donors LEFT JOIN donations ON donations.donor_id = "
    "donors.id GROUP BY donors.id ORDER BY donors.name COLLATE NOCASE";

// Active users come first (is_active DESC), then users are ordered by name without regard to case.
constexpr std::string_view kUsersSql =
    "SELECT id, full_name, username, role, is_active, created_at FROM users ORDER BY "
    "is_active DESC, full_name COLLATE NOCASE";

// Only the row with id 1 is read. Only date_format and logo_path get defaults, so a NULL in any
// other column fails its strict text read and refuses the whole profile.
constexpr std::string_view kChurchProfileSql =
    "SELECT church_name, address, city, state, zip_code, phone, email, default_language, "
    "COALESCE(date_format, 'Auto'), COALESCE(logo_path, '') FROM church_profile WHERE id = 1";

// id DESC orders expenses that share a date, so the list keeps the same order from one load to the
// next.
constexpr std::string_view kExpensesSql =
    "SELECT id, expense_date, payee, fund, fund_id, account, account_id, amount_cents, "
    "category, reference, notes FROM expenses WHERE status = 'posted' ORDER BY expense_date "
    "DESC, id DESC";

// INNER JOIN: a donation whose donor row is missing is left out of the list instead of failing it.
constexpr std::string_view kDonationsSql =
    "SELECT donations.id, donations.donation_date, donations.donor_id, "
    "donations.weekly_batch_id, donors.name, donations.fund, donations.fund_id, "
    "donations.account, donations.account_id, donations.amount_cents, donations.reference "
    "FROM donations INNER JOIN donors ON donors.id = donations.donor_id WHERE "
    "donations.status = 'posted' ORDER BY donations.donation_date DESC, donations.id DESC";

// Donations of the batch that are not posted add 0, and a batch with no donations totals 0 through
// COALESCE. The COALESCE on the counted total and the close columns keeps NULLs there readable by
// the strict readers.
constexpr std::string_view kWeeklyBatchesSql =
    "SELECT weekly_donation_batches.id, weekly_donation_batches.title, "
    "weekly_donation_batches.week_start_date, weekly_donation_batches.week_end_date, "
    "weekly_donation_batches.deposit_date, weekly_donation_batches.status, "
    "weekly_donation_batches.notes, COALESCE(weekly_donation_batches.counted_total_cents, 0) "
    "AS counted_total_cents, COALESCE(weekly_donation_batches.closed_at, '') AS closed_at, "
    "COALESCE(weekly_donation_batches.close_notes, '') AS close_notes, "
    "COALESCE(SUM(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 "
    "END), 0) AS total_cents FROM weekly_donation_batches LEFT JOIN donations ON "
    "donations.weekly_batch_id = weekly_donation_batches.id GROUP BY "
    "weekly_donation_batches.id ORDER BY weekly_donation_batches.week_start_date DESC, "
    "weekly_donation_batches.id DESC";

constexpr std::string_view kInternalTransfersSql =
    "SELECT id, transfer_date, from_fund, from_fund_id, to_fund, to_fund_id, from_account, "
    "from_account_id, to_account, to_account_id, amount_cents, reference, notes FROM "
    "internal_transfers WHERE status = 'posted' ORDER BY transfer_date DESC, id DESC";

// There is no batch_id filter, so posted lines that belong to a batch appear here as well as under
// their batch.
constexpr std::string_view kRemittancesSql =
    "SELECT id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, "
    "reference, notes, status FROM conference_remittances WHERE status = 'posted' ORDER BY "
    "remittance_date DESC, id DESC";

// total_cents is the stored column. Nothing here sums it from the batch's lines.
constexpr std::string_view kRemittanceBatchesSql =
    "SELECT id, remittance_date, account, account_id, total_cents, recipient, reference, "
    "notes, status FROM conference_remittance_batches WHERE status = 'posted' ORDER BY "
    "remittance_date DESC, id DESC";

// ?1 is bound to one batch id per run. The columns keep the layout of kRemittancesSql, so
// read_remittance reads both texts.
constexpr std::string_view kBatchLinesSql =
    "SELECT id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, "
    "reference, notes, status FROM conference_remittances WHERE status = 'posted' AND "
    "batch_id = ?1 ORDER BY id ASC";

// Shared by the flat remittance list and the batch lines, so positions 0 to 10 must stay in step
// with both SQL texts.
ConferenceRemittance read_remittance(RowReader& r) {
  ConferenceRemittance c;
  c.id = r.i64(0);
  c.date = r.text(1);
  c.fund = r.text(2);
  c.fund_id = r.opt_i64(3);
  c.account = r.text(4);
  c.account_id = r.opt_i64(5);
  c.amount_cents = r.i64(6);
  c.recipient = r.text(7);
  c.reference = r.text(8);
  c.notes = r.text(9);
  c.status = r.text(10);
  return c;
}

}  // namespace

// Column 3 is the raw is_default integer, read with flag. Column 5 is the status text made in SQL.
Result<std::vector<Fund>> load_funds_from_conn(Db& db) {
  return load_list<Fund>(db, kFundsSql, [](RowReader& r) {
    Fund f;
    f.id = r.i64(0);
    f.name = r.text(1);
    f.description = r.text(2);
    f.is_default = r.flag(3);
    f.fund_scope = r.text(4);
    f.status = r.text(5);
    return f;
  });
}

Result<std::vector<Account>> load_accounts_from_conn(Db& db) {
  return load_list<Account>(db, kAccountsSql, [](RowReader& r) {
    Account a;
    a.id = r.i64(0);
    a.name = r.text(1);
    a.account_type = r.text(2);
    a.opening_balance_cents = r.i64(3);
    a.status = r.text(4);
    a.description = r.text(5);
    return a;
  });
}

Result<std::vector<Department>> load_departments_from_conn(Db& db) {
  return load_list<Department>(db, kDepartmentsSql, [](RowReader& r) {
    Department d;
    d.id = r.i64(0);
    d.name = r.text(1);
    d.description = r.text(2);
    d.status = r.text(3);
    return d;
  });
}

Result<std::vector<Donor>> load_donors_from_conn(Db& db) {
  return load_list<Donor>(db, kDonorsSql, [](RowReader& r) {
    Donor d;
    d.id = r.i64(0);
    d.name = r.text(1);
    d.email = r.text(2);
    d.phone = r.text(3);
    d.preferred_language = r.text(4);
    d.year_total_cents = r.i64(5);
    d.status = r.text(6);
    return d;
  });
}

// Here is_active is the raw integer read through flag, whereas the other lists turn it into a
// status text in SQL.
Result<std::vector<UserAccount>> load_users_from_conn(Db& db) {
  return load_list<UserAccount>(db, kUsersSql, [](RowReader& r) {
    UserAccount u;
    u.id = r.i64(0);
    u.full_name = r.text(1);
    u.username = r.text(2);
    u.role = r.text(3);
    u.is_active = r.flag(4);
    u.created_at = r.text(5);
    return u;
  });
}

// Reads only the first row and does not go through collect, so the error check at the end does the
// work of collect's check. With zero rows it answers the no-rows text.
Result<ChurchProfile> load_church_profile(Db& db) {
  PR_ASSIGN(Stmt stmt, db.prepare(kChurchProfileSql));
  PR_ASSIGN(bool has_row, stmt.step());
  if (!has_row) return fail(kNoRowsText);
  RowReader r(stmt);
  ChurchProfile p;
  p.church_name = r.text(0);
  p.address = r.text(1);
  p.city = r.text(2);
  p.state = r.text(3);
  p.zip_code = r.text(4);
  p.phone = r.text(5);
  p.email = r.text(6);
  p.default_language = r.text(7);
  p.date_format = r.text(8);
  p.logo_path = r.text(9);
  // Any field failure refuses the whole profile, and the partly filled p is dropped.
  if (r.error()) return fail(*r.error());
  return p;
}

Result<std::vector<Expense>> load_expenses_from_conn(Db& db) {
  return load_list<Expense>(db, kExpensesSql, [](RowReader& r) {
    Expense e;
    e.id = r.i64(0);
    e.date = r.text(1);
    e.payee = r.text(2);
    e.fund = r.text(3);
    e.fund_id = r.opt_i64(4);
    e.account = r.text(5);
    e.account_id = r.opt_i64(6);
    e.amount_cents = r.i64(7);
    e.category = r.text(8);
    e.reference = r.text(9);
    e.notes = r.text(10);
    return e;
  });
}

Result<std::vector<Donation>> load_donations_from_conn(Db& db) {
  return load_list<Donation>(db, kDonationsSql, [](RowReader& r) {
    Donation d;
    d.id = r.i64(0);
    d.date = r.text(1);
    d.donor_id = r.i64(2);
    d.weekly_batch_id = r.opt_i64(3);
    // The donor's name comes from the join, not from a text stored on the donation.
    d.donor = r.text(4);
    d.fund = r.text(5);
    d.fund_id = r.opt_i64(6);
    d.account = r.text(7);
    d.account_id = r.opt_i64(8);
    d.amount_cents = r.i64(9);
    d.reference = r.text(10);
    return d;
  });
}

Result<std::vector<WeeklyBatch>> load_weekly_batches_from_conn(Db& db) {
  return load_list<WeeklyBatch>(db, kWeeklyBatchesSql, [](RowReader& r) {
    WeeklyBatch b;
    b.id = r.i64(0);
    b.title = r.text(1);
    b.week_start_date = r.text(2);
    b.week_end_date = r.text(3);
    b.deposit_date = r.text(4);
    b.status = r.text(5);
    b.notes = r.text(6);
    b.counted_total_cents = r.i64(7);
    b.closed_at = r.text(8);
    b.close_notes = r.text(9);
    // Read before the subtraction. A failed read leaves 0 here, and the row is refused anyway.
    b.total_cents = r.i64(10);
    // A difference beyond 64 bits is refused rather than wrapped.
    if (__builtin_sub_overflow(b.counted_total_cents, b.total_cents, &b.difference_cents)) {
      // For example, counted 125000 and total 124350 give a difference of 650. If an earlier
      // column already failed, set_error keeps that earlier error instead of this one.
      r.set_error("integer overflow");
    }
    return b;
  });
}

Result<std::vector<InternalTransfer>> load_internal_transfers_from_conn(Db& db) {
  return load_list<InternalTransfer>(db, kInternalTransfersSql, [](RowReader& r) {
    InternalTransfer t;
    t.id = r.i64(0);
    t.date = r.text(1);
    t.from_fund = r.text(2);
    t.from_fund_id = r.opt_i64(3);
    t.to_fund = r.text(4);
    t.to_fund_id = r.opt_i64(5);
    t.from_account = r.text(6);
    t.from_account_id = r.opt_i64(7);
    t.to_account = r.text(8);
    t.to_account_id = r.opt_i64(9);
    t.amount_cents = r.i64(10);
    t.reference = r.text(11);
    t.notes = r.text(12);
    return t;
  });
}

Result<std::vector<ConferenceRemittance>> load_conference_remittances_from_conn(Db& db) {
  // read_remittance is passed as the mapper; it takes RowReader& like the lambdas do.
  return load_list<ConferenceRemittance>(db, kRemittancesSql, read_remittance);
}

Result<std::vector<ConferenceRemittanceBatch>> load_conference_remittance_batches_from_conn(
    Db& db) {
  // A failure while loading the batches is answered before the lines statement is prepared.
  PR_ASSIGN(auto batches, load_list<ConferenceRemittanceBatch>(db, kRemittanceBatchesSql,
                                                               [](RowReader& r) {
                                                                 ConferenceRemittanceBatch b;
                                                                 b.id = r.i64(0);
                                                                 b.date = r.text(1);
                                                                 b.account = r.text(2);
                                                                 b.account_id = r.opt_i64(3);
                                                                 b.total_cents = r.i64(4);
                                                                 b.recipient = r.text(5);
                                                                 b.reference = r.text(6);
                                                                 b.notes = r.text(7);
                                                                 b.status = r.text(8);
                                                                 return b;
                                                               }));
  // The lines of each batch, oldest first; one statement rebound per batch.
  PR_ASSIGN(Stmt lines, db.prepare(kBatchLinesSql));
  // With no batches the loop does not run and an empty list is answered.
  for (auto& batch : batches) {
    // The previous batch's collect left the statement stepped to its end, and SQLite refuses a
    // bind on a statement that has been stepped and not reset. On the first batch the reset is
    // harmless.
    PR_TRY(lines.reset());
    // reset keeps the old bindings, so without this rebind every batch would receive the previous
    // batch's lines.
    PR_TRY(lines.bind(1, batch.id));
    // A failure for any one batch answers that error and drops every batch, keeping the loaders'
    // all-or-nothing answer.
    PR_ASSIGN(batch.lines, collect<ConferenceRemittance>(lines, read_remittance));
  }
  return batches;
}

}  // namespace pennaroy
