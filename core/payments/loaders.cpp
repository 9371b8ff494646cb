/*
 * Holds the SQL and row readers for the four payment lists. Each query selects only posted rows,
 * newest date first. Each reader takes columns by index in its query's select order, so a column
 * added to a query must be added at the same index in its reader. The loaders and the write_*_json
 * functions share these statements and readers, so the list answers and the snapshot carry the
 * same rows in the same order. Batches take one extra query per batch to fill in their lines.
 */
#include "payments/loaders.h"

#include <string_view>

#include "store/rows.h"

namespace pennaroy {
namespace {

// Rows with the same date are ordered by id DESC, so the expense inserted later that day comes
// first.
constexpr std::string_view kExpensesSql =
    "SELECT id, expense_date, payee, fund, fund_id, account, account_id, amount_cents, "
    "category, reference, notes FROM expenses WHERE status = 'posted' ORDER BY expense_date "
    "DESC, id DESC";

constexpr std::string_view kInternalTransfersSql =
    "SELECT id, transfer_date, from_fund, from_fund_id, to_fund, to_fund_id, from_account, "
    "from_account_id, to_account, to_account_id, amount_cents, reference, notes FROM "
    "internal_transfers WHERE status = 'posted' ORDER BY transfer_date DESC, id DESC";

// Status is selected even though the WHERE clause fixes it, so every remittance read here has
// status "posted".
constexpr std::string_view kRemittancesSql =
    "SELECT id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, "
    "reference, notes, status FROM conference_remittances WHERE status = 'posted' ORDER BY "
    "remittance_date DESC, id DESC";

constexpr std::string_view kRemittanceBatchesSql =
    "SELECT id, remittance_date, account, account_id, total_cents, recipient, reference, "
    "notes, status FROM conference_remittance_batches WHERE status = 'posted' ORDER BY "
    "remittance_date DESC, id DESC";

// This selects the same columns in the same order as kRemittancesSql, so read_remittance serves
// both. Lines are filtered by batch_id and ordered by ascending id.
constexpr std::string_view kBatchLinesSql =
    "SELECT id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, "
    "reference, notes, status FROM conference_remittances WHERE status = 'posted' AND "
    "batch_id = ?1 ORDER BY id ASC";

// Columns 0 through 10 are read in the select order of kRemittancesSql and kBatchLinesSql.
ConferenceRemittance read_remittance(RowReader& r) {
  ConferenceRemittance c;
  c.id = r.i64(0);
  c.date = r.text(1);
  c.fund = r.text(2);
  // opt_i64 leaves the id empty when the column has no value. The row then carries only its stored
  // fund name.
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

Expense read_expense(RowReader& r) {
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
}

InternalTransfer read_internal_transfer(RowReader& r) {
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
}

ConferenceRemittanceBatch read_remittance_batch(RowReader& r) {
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
}

}  // namespace

Result<std::vector<Expense>> load_expenses_from_conn(Db& db) {
  return load_list<Expense>(db, kExpensesSql, read_expense, list_size_hint(db, "expenses"));
}

Result<std::vector<InternalTransfer>> load_internal_transfers_from_conn(Db& db) {
  return load_list<InternalTransfer>(db, kInternalTransfersSql, read_internal_transfer,
                                     list_size_hint(db, "internal_transfers"));
}

Result<std::vector<ConferenceRemittance>> load_conference_remittances_from_conn(Db& db) {
  return load_list<ConferenceRemittance>(db, kRemittancesSql, read_remittance,
                                         list_size_hint(db, "conference_remittances"));
}

Result<std::vector<ConferenceRemittanceBatch>> load_conference_remittance_batches_from_conn(
    Db& db) {
  // Unlike the other lists, no size hint is passed for batches.
  PR_ASSIGN(auto batches,
            load_list<ConferenceRemittanceBatch>(db, kRemittanceBatchesSql, read_remittance_batch));
  // The lines of each batch, oldest first; one statement rebound per batch.
  PR_ASSIGN(Stmt lines, db.prepare(kBatchLinesSql));
  for (auto& batch : batches) {
    // The statement is reset before each rebind so that stepping restarts for the new batch id.
    PR_TRY(lines.reset());
    PR_TRY(lines.bind(1, batch.id));
    // A failure while reading any batch's lines fails the whole list, so no partial list is
    // answered.
    PR_ASSIGN(batch.lines, collect<ConferenceRemittance>(lines, read_remittance));
  }
  return batches;
}

Status write_expenses_json(Db& db, JsonWriter& w) {
  return write_list(db, kExpensesSql, read_expense, w, list_size_hint(db, "expenses"));
}

Status write_internal_transfers_json(Db& db, JsonWriter& w) {
  return write_list(db, kInternalTransfersSql, read_internal_transfer, w,
                    list_size_hint(db, "internal_transfers"));
}

Status write_conference_remittances_json(Db& db, JsonWriter& w) {
  return write_list(db, kRemittancesSql, read_remittance, w,
                    list_size_hint(db, "conference_remittances"));
}

Status write_conference_remittance_batches_json(Db& db, JsonWriter& w) {
  // The whole load finishes before anything is written, so a failure returns without touching `w`.
  PR_ASSIGN(auto batches, load_conference_remittance_batches_from_conn(db));
  write_json_list(w, batches);
  return {};
}

}  // namespace pennaroy
