/*
 * Implements the create, update and void expense commands and their input readers. Each command
 * first checks for a money session and checks the trimmed input, all before taking the database
 * lock. Under the lock it checks the month locks and resolves the fund and account by name, then
 * checks both balances. Only then does it write the row and its audit row in one
 * commit_recoverable_audit_mutation. Update and void first read the stored posted row: its date is
 * checked against the month lock and its audit image becomes the "before" side. Every command
 * answers the full posted list, reloaded on the same locked connection.
 */
#include "payments/expenses.h"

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

// The eight expense keys, starting at `first` (0 for a new expense, 1 after
// the id of an update).
Result<NewExpenseInput> read_expense_fields(const InputReader& r, std::size_t first) {
  // Each key is read at index first + k. A new expense reads date at 0 and amountCents at 4; an
  // update reads them at 1 and 5.
  NewExpenseInput in;
  PR_ASSIGN(in.date, r.text(first + 0, "date"));
  PR_ASSIGN(in.payee, r.text(first + 1, "payee"));
  PR_ASSIGN(in.fund, r.text(first + 2, "fund"));
  PR_ASSIGN(in.account, r.text(first + 3, "account"));
  // No sign check is made here; check_expense_input refuses zero or negative amounts after
  // trimming.
  PR_ASSIGN(in.amount_cents, r.amount_cents(first + 4, "amountCents"));
  PR_ASSIGN(in.category, r.text(first + 5, "category"));
  PR_ASSIGN(in.reference, r.text(first + 6, "reference"));
  PR_ASSIGN(in.notes, r.text(first + 7, "notes"));
  return in;
}

// An expense's texts as they are stored and written to the audit trail.
struct TrimmedExpense {
  std::string date, payee, fund, account;
  std::int64_t amount_cents = 0;
  std::string category, reference, notes;

  // Every text is trimmed once, so the checks, the bound columns and the audit image all see the
  // same strings. The amount passes through unchanged.
  explicit TrimmedExpense(const NewExpenseInput& in)
      : date(trim(in.date)),
        payee(trim(in.payee)),
        fund(trim(in.fund)),
        account(trim(in.account)),
        amount_cents(in.amount_cents),
        category(trim(in.category)),
        reference(trim(in.reference)),
        notes(trim(in.notes)) {}

  std::string audit_json() const {
    return expense_audit_json(date, payee, fund, account, amount_cents, category, reference, notes);
  }
};

// The checks create and update share before the lock.
Status check_expense_input(const TrimmedExpense& e) {
  // Both refusals come before the lock. An amount of 0 is refused, and so is a payee that is empty
  // after trimming.
  if (e.amount_cents <= 0) return fail(kAmountNotPositiveText);
  if (e.payee.empty()) return fail(kPayeeRequiredText);
  return {};
}

// The fund and account an expense is paid from, resolved by exact name.
struct ExpenseSources {
  LedgerFundRef fund;
  LedgerAccountRef account;
};

// Resolves both names, then refuses an amount above what either holds on the
// date; `leave_out` is the expense being corrected, whose stored amount must
// not count against its new one.
Result<ExpenseSources> resolve_and_check_sources(Db& db, const TrimmedExpense& e,
                                                 std::optional<std::int64_t> leave_out) {
  ExpenseSources s;
  // or_text turns every lookup failure, whether a missing or inactive record or a database error,
  // into the fixed not-found text.
  PR_ASSIGN(s.fund, or_text(active_fund_ref_by_name(db, e.fund), kExpenseFundNotFoundText));
  PR_ASSIGN(s.account,
            or_text(active_account_ref_by_name(db, e.account), kExpenseAccountNotFoundText));
  // The fund is checked before the account, and the first shortage answers. create passes
  // std::nullopt as leave_out because no stored row exists yet.
  PR_TRY(ensure_fund_balance_for_expense(db, s.fund, e.date, e.amount_cents, leave_out));
  PR_TRY(ensure_account_balance_for_expense(db, s.account, e.date, e.amount_cents, leave_out));
  return s;
}

// Binds the ten written columns, in the order of the insert and the update.
Status bind_expense_columns(Stmt& st, const TrimmedExpense& e, const ExpenseSources& s) {
  // The order here must match ?1 through ?10 in both the insert and the update statements. The
  // update then binds the id at ?11. If a column is reordered here, both statements must change
  // with it.
  return st.bind_all(e.date, e.payee, s.fund.name, s.fund.id, s.account.name, s.account.id,
                     e.amount_cents, e.category, e.reference, e.notes);
}

// The posted row's date; any failure (no row, voided, unreadable) is `missing`.
Result<std::string> read_posted_expense_date(Db& db, std::int64_t id, const char* missing) {
  // The lambda gathers every step that can fail (prepare, bind, step, column read) so or_text can
  // replace any error with `missing`.
  auto read = [&]() -> Result<std::string> {
    PR_ASSIGN(Stmt st,
              db.prepare("SELECT expense_date FROM expenses WHERE id = ?1 AND status = 'posted'"));
    PR_TRY(st.bind(1, id));
    PR_ASSIGN(bool row, st.step());
    // An unknown id and a voided row both find no row, because only posted rows match.
    if (!row) return fail(missing);
    return st.col_text(0);
  };
  return or_text(read(), missing);
}

// The stored posted row as its audit image (the names as stored).
Result<std::string> read_posted_expense_image(Db& db, std::int64_t id, const char* missing) {
  // This image uses the fund and account names as stored, not re-resolved, so the "before" side
  // records the row exactly as it was.
  auto read = [&]() -> Result<std::string> {
    PR_ASSIGN(Stmt st, db.prepare("SELECT expense_date, payee, fund, account, amount_cents, "
                                  "category, reference, notes FROM expenses "
                                  "WHERE id = ?1 AND status = 'posted'"));
    PR_TRY(st.bind(1, id));
    PR_ASSIGN(bool row, st.step());
    if (!row) return fail(missing);
    PR_ASSIGN(std::string date, st.col_text(0));
    PR_ASSIGN(std::string payee, st.col_text(1));
    PR_ASSIGN(std::string fund, st.col_text(2));
    PR_ASSIGN(std::string account, st.col_text(3));
    PR_ASSIGN(std::int64_t amount, st.col_i64(4));
    PR_ASSIGN(std::string category, st.col_text(5));
    PR_ASSIGN(std::string reference, st.col_text(6));
    PR_ASSIGN(std::string notes, st.col_text(7));
    return expense_audit_json(date, payee, fund, account, amount, category, reference, notes);
  };
  return or_text(read(), missing);
}

}  // namespace

Result<NewExpenseInput> NewExpenseInput::read(const InputReader& r) {
  return read_expense_fields(r, 0);
}

Result<UpdateExpenseInput> UpdateExpenseInput::read(const InputReader& r) {
  UpdateExpenseInput in;
  // The id is read at index 0 and the eight expense fields from index 1, which is why kFields is 9
  // for an update.
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.fields, read_expense_fields(r, 1));
  return in;
}

Result<VoidExpenseInput> VoidExpenseInput::read(const InputReader& r) {
  VoidExpenseInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  // The reason is taken as given; void_expense trims it and refuses it if empty.
  PR_ASSIGN(in.reason, r.text(1, "reason"));
  return in;
}

std::string expense_audit_json(std::string_view date, std::string_view payee, std::string_view fund,
                               std::string_view account, std::int64_t amount_cents,
                               std::string_view category, std::string_view reference,
                               std::string_view notes) {
  return audit_image({{"date", date},
                      {"payee", payee},
                      {"fund", fund},
                      {"account", account},
                      {"amountCents", amount_cents},
                      {"category", category},
                      {"reference", reference},
                      {"notes", notes}});
}

Result<std::vector<Expense>> create_expense(const NewExpenseInput& input,
                                            std::string_view session_token, AppState& state) {
  // The session is checked before any trimming, checking or locking.
  PR_TRY(require_money_session(session_token, state.sessions));
  const TrimmedExpense e(input);
  PR_TRY(check_expense_input(e));

  PR_ASSIGN(auto db, state.db.lock());
  // The new date's month must be open before any name is resolved or any balance is read.
  PR_TRY(ensure_input_date_editable(*db, e.date));
  PR_ASSIGN(ExpenseSources sources, resolve_and_check_sources(*db, e, std::nullopt));

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt insert,
                  conn.prepare("INSERT INTO expenses (expense_date, payee, fund, fund_id, account, "
                               "account_id, amount_cents, category, reference, notes) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
        PR_TRY(bind_expense_columns(insert, e, sources));
        PR_TRY(insert.run());
        // last_insert_rowid is read right after the insert on the same connection, so the audit
        // row gets the new expense's id.
        const std::int64_t id = conn.last_insert_rowid();
        return write_audit_row(conn, {.action = "create",
                                      .entity_type = "expense",
                                      .entity_id = id,
                                      .summary = "Expense created: " + e.payee,
                                      .after_json = e.audit_json()});
      }));
  // The list is reloaded after the commit while the lock is still held, so the answer includes the
  // new row.
  return load_expenses_from_conn(*db);
}

Result<std::vector<Expense>> update_expense(const UpdateExpenseInput& input,
                                            std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const TrimmedExpense e(input.fields);
  PR_TRY(check_expense_input(e));

  PR_ASSIGN(auto db, state.db.lock());
  // The new date first: a move into a closed month is refused before the id
  // is even looked at.
  PR_TRY(ensure_input_date_editable(*db, e.date));
  // The stored date is read only after the new date passes the month check. An unknown id or a
  // voided expense answers kExpenseNotEditableText.
  PR_ASSIGN(std::string stored_date,
            read_posted_expense_date(*db, input.id, kExpenseNotEditableText));
  // Both the old month and the new month must be open. Moving an expense out of a closed month is
  // refused just as moving one in is.
  PR_TRY(ensure_month_editable(*db, stored_date));
  PR_ASSIGN(std::string before, read_posted_expense_image(*db, input.id, kExpenseNotEditableText));
  // Passing input.id leaves the row's stored amount out of the balance check. So raising a
  // 5000-cent expense to 6000 cents is weighed as if the 5000 had not been spent.
  PR_ASSIGN(ExpenseSources sources, resolve_and_check_sources(*db, e, input.id));

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt update,
                  conn.prepare("UPDATE expenses SET expense_date = ?1, payee = ?2, fund = ?3, "
                               "fund_id = ?4, account = ?5, account_id = ?6, amount_cents = ?7, "
                               "category = ?8, reference = ?9, notes = ?10 "
                               "WHERE id = ?11 AND status = 'posted'"));
        PR_TRY(bind_expense_columns(update, e, sources));
        // The id takes ?11, after the ten columns bound by bind_expense_columns.
        PR_TRY(update.bind(11, input.id));
        PR_TRY(update.run());
        return write_audit_row(conn, {.action = "update",
                                      .entity_type = "expense",
                                      .entity_id = input.id,
                                      .summary = "Expense corrected/edited",
                                      .before_json = before,
                                      .after_json = e.audit_json()});
      }));
  return load_expenses_from_conn(*db);
}

Result<std::vector<Expense>> void_expense(const VoidExpenseInput& input,
                                          std::string_view session_token, AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  // The reason is trimmed before the emptiness check, so a reason of only spaces is refused.
  const std::string reason = trim(input.reason);
  if (reason.empty()) return fail(kExpenseVoidReasonRequiredText);

  PR_ASSIGN(auto db, state.db.lock());
  // An unknown id or an already voided expense answers kExpenseAlreadyVoidedText, both here and in
  // the image read below.
  PR_ASSIGN(std::string stored_date,
            read_posted_expense_date(*db, input.id, kExpenseAlreadyVoidedText));
  PR_TRY(ensure_month_editable(*db, stored_date));
  PR_ASSIGN(std::string before,
            read_posted_expense_image(*db, input.id, kExpenseAlreadyVoidedText));

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt update,
                  conn.prepare("UPDATE expenses SET status = 'voided', void_reason = ?1 "
                               "WHERE id = ?2 AND status = 'posted'"));
        PR_TRY(update.bind_all(reason, input.id));
        PR_TRY(update.run());
        // The "after" image holds only the reason and the new status, not the whole row. Here
        // "reason" comes before "status", which is also byte order.
        nlohmann::ordered_json after = {{"reason", reason}, {"status", "voided"}};
        return write_audit_row(conn, {.action = "void",
                                      .entity_type = "expense",
                                      .entity_id = input.id,
                                      .summary = "Expense voided: " + reason,
                                      .before_json = before,
                                      .after_json = to_json_text(after)});
      }));
  return load_expenses_from_conn(*db);
}

}  // namespace pennaroy
