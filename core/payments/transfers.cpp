/*
 * Reads internal transfer commands, checks them and writes one internal_transfers row per transfer
 * with an audit entry, both for a new transfer and for rewriting a posted one in place. Both
 * commands trim the input once into TrimmedTransfer, run the same input checks before taking the
 * database lock, then resolve the four names and check the source's balances under the lock. The
 * update also reads the stored row first, for its date's period lock and for the before image.
 * Both share the twelve-column binding and the image builder, so the two statements and the audit
 * images keep one field order.
 */
#include "payments/transfers.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "base/utf8.h"
#include "funds/names.h"
#include "ledger/balances.h"
#include "payments/common.h"
#include "payments/loaders.h"
#include "period/period_lock.h"

namespace pennaroy {

namespace {

// `first` is the position of the date field: 0 for a new transfer and 1 for an update whose id
// sits at position 0, so fromFund is read from position 2 there.
Result<NewInternalTransferInput> read_transfer_fields(const InputReader& r, std::size_t first) {
  NewInternalTransferInput in;
  PR_ASSIGN(in.date, r.text(first + 0, "date"));
  PR_ASSIGN(in.from_fund, r.text(first + 1, "fromFund"));
  PR_ASSIGN(in.to_fund, r.text(first + 2, "toFund"));
  PR_ASSIGN(in.from_account, r.text(first + 3, "fromAccount"));
  PR_ASSIGN(in.to_account, r.text(first + 4, "toAccount"));
  PR_ASSIGN(in.amount_cents, r.amount_cents(first + 5, "amountCents"));
  PR_ASSIGN(in.reference, r.text(first + 6, "reference"));
  PR_ASSIGN(in.notes, r.text(first + 7, "notes"));
  return in;
}

// A transfer's texts as they are stored and written to the audit trail.
struct TrimmedTransfer {
  std::string date, from_fund, to_fund, from_account, to_account;
  std::int64_t amount_cents = 0;
  std::string reference, notes;

  // The amount is carried over unchanged; only the texts are trimmed.
  explicit TrimmedTransfer(const NewInternalTransferInput& in)
      : date(trim(in.date)),
        from_fund(trim(in.from_fund)),
        to_fund(trim(in.to_fund)),
        from_account(trim(in.from_account)),
        to_account(trim(in.to_account)),
        amount_cents(in.amount_cents),
        reference(trim(in.reference)),
        notes(trim(in.notes)) {}

  // Built from the trimmed texts as sent, not from the looked-up names.
  std::string audit_json() const {
    return internal_transfer_audit_json(date, from_fund, to_fund, from_account, to_account,
                                        amount_cents, reference, notes);
  }
};

// The input checks both commands make before the lock. The amount is tested
// first, on the raw value; names are compared byte for byte after trimming.
Status check_transfer_input(const TrimmedTransfer& t) {
  if (t.amount_cents <= 0) return fail(kAmountNotPositiveText);
  if (t.date.empty()) return fail(kTransferDateRequiredText);
  // All four names are required together and answer one shared text.
  if (t.from_fund.empty() || t.to_fund.empty() || t.from_account.empty() || t.to_account.empty()) {
    return fail(kTransferNamesRequiredText);
  }
  // Only a transfer with both the same fund and the same account is refused: moving money between
  // two accounts of one fund, or between two funds within one account, passes.
  if (t.from_fund == t.to_fund && t.from_account == t.to_account) {
    return fail(kTransferSameSidesText);
  }
  return {};
}

struct TransferSides {
  LedgerFundRef from_fund, to_fund;
  LedgerAccountRef from_account, to_account;
};

// The four lookups in their answering order, then the source fund's and the
// source account's balance as of the date. The destination is never checked:
// a transfer only adds to it. `leave_out` is the transfer being corrected,
// left out of both transfer sums of the source.
Result<TransferSides> resolve_and_check_sides(Db& db, const TrimmedTransfer& t,
                                              std::optional<std::int64_t> leave_out) {
  TransferSides s;
  PR_ASSIGN(s.from_fund,
            or_text(active_fund_ref_by_name(db, t.from_fund), kSourceFundNotFoundText));
  PR_ASSIGN(s.to_fund,
            or_text(active_fund_ref_by_name(db, t.to_fund), kDestinationFundNotFoundText));
  PR_ASSIGN(s.from_account,
            or_text(active_account_ref_by_name(db, t.from_account), kSourceAccountNotFoundText));
  PR_ASSIGN(s.to_account,
            or_text(active_account_ref_by_name(db, t.to_account), kDestinationAccountNotFoundText));
  PR_TRY(ensure_fund_balance_for_internal_transfer(db, s.from_fund, t.date, t.amount_cents,
                                                   leave_out));
  PR_TRY(ensure_account_balance_for_internal_transfer(db, s.from_account, t.date, t.amount_cents,
                                                      leave_out));
  return s;
}

// The twelve written columns, in the order of the insert and the update.
Status bind_transfer_columns(Stmt& st, const TrimmedTransfer& t, const TransferSides& s) {
  // Positions 1 to 12 follow TrimmedTransfer and TransferSides; the update binds the id at 13
  // after this.
  return st.bind_all(t.date, s.from_fund.name, s.from_fund.id, s.to_fund.name, s.to_fund.id,
                     s.from_account.name, s.from_account.id, s.to_account.name, s.to_account.id,
                     t.amount_cents, t.reference, t.notes);
}

struct StoredTransfer {
  std::string date;
  // Built from the stored columns with the same builder as the new image, so before and after
  // compare field by field.
  std::string image;  // the stored row's audit image
};

Result<StoredTransfer> read_posted_transfer(Db& db, std::int64_t id) {
  // The lambda lets or_text cover every step of the read, not only the missing row.
  auto read = [&]() -> Result<StoredTransfer> {
    PR_ASSIGN(Stmt st, db.prepare("SELECT transfer_date, from_fund, to_fund, from_account, "
                                  "to_account, amount_cents, reference, notes "
                                  "FROM internal_transfers WHERE id = ?1 AND status = 'posted'"));
    PR_TRY(st.bind(1, id));
    PR_ASSIGN(bool row, st.step());
    // A row that is missing or no longer posted answers the not-editable text.
    if (!row) return fail(kTransferNotEditableText);
    StoredTransfer stored;
    PR_ASSIGN(stored.date, st.col_text(0));
    PR_ASSIGN(std::string from_fund, st.col_text(1));
    PR_ASSIGN(std::string to_fund, st.col_text(2));
    PR_ASSIGN(std::string from_account, st.col_text(3));
    PR_ASSIGN(std::string to_account, st.col_text(4));
    PR_ASSIGN(std::int64_t amount, st.col_i64(5));
    PR_ASSIGN(std::string reference, st.col_text(6));
    PR_ASSIGN(std::string notes, st.col_text(7));
    stored.image = internal_transfer_audit_json(stored.date, from_fund, to_fund, from_account,
                                                to_account, amount, reference, notes);
    return stored;
  };
  return or_text(read(), kTransferNotEditableText);
}

}  // namespace

Result<NewInternalTransferInput> NewInternalTransferInput::read(const InputReader& r) {
  return read_transfer_fields(r, 0);
}

Result<UpdateInternalTransferInput> UpdateInternalTransferInput::read(const InputReader& r) {
  UpdateInternalTransferInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  // The id is read first, then the eight shared fields from position 1.
  PR_ASSIGN(in.fields, read_transfer_fields(r, 1));
  return in;
}

std::string internal_transfer_audit_json(std::string_view date, std::string_view from_fund,
                                         std::string_view to_fund, std::string_view from_account,
                                         std::string_view to_account, std::int64_t amount_cents,
                                         std::string_view reference, std::string_view notes) {
  return audit_image({{"date", date},
                      {"fromFund", from_fund},
                      {"toFund", to_fund},
                      {"fromAccount", from_account},
                      {"toAccount", to_account},
                      {"amountCents", amount_cents},
                      {"reference", reference},
                      {"notes", notes}});
}

Result<std::vector<InternalTransfer>> create_internal_transfer(
    const NewInternalTransferInput& input, std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const TrimmedTransfer t(input);
  PR_TRY(check_transfer_input(t));

  PR_ASSIGN(auto db, state.db.lock());
  PR_TRY(ensure_input_date_editable(*db, t.date));
  // nullopt: a new transfer has no earlier row to leave out of the source sums.
  PR_ASSIGN(TransferSides sides, resolve_and_check_sides(*db, t, std::nullopt));

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt insert,
                  conn.prepare("INSERT INTO internal_transfers (transfer_date, from_fund, "
                               "from_fund_id, to_fund, to_fund_id, from_account, from_account_id, "
                               "to_account, to_account_id, amount_cents, reference, notes) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
        PR_TRY(bind_transfer_columns(insert, t, sides));
        PR_TRY(insert.run());
        // Read on the same connection right after the insert, so it is the new row's id.
        const std::int64_t id = conn.last_insert_rowid();
        return write_audit_row(
            conn, {.action = "create",
                   .entity_type = "internal_transfer",
                   .entity_id = id,
                   .summary = "Internal transfer created: " + t.from_fund + " to " + t.to_fund,
                   .after_json = t.audit_json()});
      }));
  // The answer is the full reloaded transfer list.
  return load_internal_transfers_from_conn(*db);
}

Result<std::vector<InternalTransfer>> update_internal_transfer(
    const UpdateInternalTransferInput& input, std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const TrimmedTransfer t(input.fields);
  PR_TRY(check_transfer_input(t));

  PR_ASSIGN(auto db, state.db.lock());
  // The stored row first, then its date's lock, then the new date's: a
  // transfer can be moved neither out of nor into a closed period.
  PR_ASSIGN(StoredTransfer stored, read_posted_transfer(*db, input.id));
  PR_TRY(ensure_month_editable(*db, stored.date));
  PR_TRY(ensure_input_date_editable(*db, t.date));
  // Passing the id keeps the old amount from counting twice: for a 500 transfer raised to 600, the
  // source needs room for 600, not 1100.
  PR_ASSIGN(TransferSides sides, resolve_and_check_sides(*db, t, input.id));

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt update,
                  conn.prepare("UPDATE internal_transfers SET transfer_date = ?1, from_fund = ?2, "
                               "from_fund_id = ?3, to_fund = ?4, to_fund_id = ?5, "
                               "from_account = ?6, from_account_id = ?7, to_account = ?8, "
                               "to_account_id = ?9, amount_cents = ?10, reference = ?11, "
                               "notes = ?12 WHERE id = ?13 AND status = 'posted'"));
        PR_TRY(bind_transfer_columns(update, t, sides));
        // The id takes the 13th position, after the twelve shared columns.
        PR_TRY(update.bind(13, input.id));
        PR_TRY(update.run());
        // Zero changed rows means the transfer stopped being posted after it was read, which
        // answers the same not-editable text.
        if (conn.changes() == 0) return fail(kTransferNotEditableText);
        // The before image is the stored row read before the checks, and the after image is the
        // new input.
        return write_audit_row(
            conn, {.action = "update",
                   .entity_type = "internal_transfer",
                   .entity_id = input.id,
                   .summary = "Internal transfer updated: " + t.from_fund + " to " + t.to_fund,
                   .before_json = stored.image,
                   .after_json = t.audit_json()});
      }));
  return load_internal_transfers_from_conn(*db);
}

}  // namespace pennaroy
