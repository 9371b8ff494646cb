/*
 * Implements the weekly batch commands: create, close with a counted total, and reopen with a
 * reason. Each checks the money session and its input texts before taking the database lock, then
 * works under the lock and answers the reloaded batch list. Close and reopen first read the stored
 * title, status and week start date, and for either one the start date's month must be editable.
 * Close compares the counted total with the sum of the batch's posted donations.
 */
#include "donations/weekly_batches.h"

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "base/error_text.h"
#include "base/money.h"
#include "base/utf8.h"
#include "donations/donations.h"
#include "donations/loaders.h"
#include "funds/audited_write.h"
#include "period/period_lock.h"

namespace pennaroy {

// Reads the five texts at positions 0 to 4; the first unreadable field stops the read.
Result<NewWeeklyBatchInput> NewWeeklyBatchInput::read(const InputReader& r) {
  NewWeeklyBatchInput in;
  PR_ASSIGN(in.title, r.text(0, "title"));
  PR_ASSIGN(in.week_start_date, r.text(1, "weekStartDate"));
  PR_ASSIGN(in.week_end_date, r.text(2, "weekEndDate"));
  PR_ASSIGN(in.deposit_date, r.text(3, "depositDate"));
  PR_ASSIGN(in.notes, r.text(4, "notes"));
  return in;
}

Result<CloseWeeklyBatchInput> CloseWeeklyBatchInput::read(const InputReader& r) {
  CloseWeeklyBatchInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.counted_total_cents, r.amount_cents(1, "countedTotalCents"));
  PR_ASSIGN(in.notes, r.text(2, "notes"));
  return in;
}

Result<ReopenWeeklyBatchInput> ReopenWeeklyBatchInput::read(const InputReader& r) {
  ReopenWeeklyBatchInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.reason, r.text(1, "reason"));
  return in;
}

// The sum has no GROUP BY, so it yields one row even for a batch with no donations, where COALESCE
// makes it 0; e.g. 5000 posted and 2000 voided give 5000.
Result<std::int64_t> weekly_batch_registered_total(Db& db, std::int64_t batch_id) {
  PR_ASSIGN(
      Stmt stmt,
      db.prepare("SELECT COALESCE(clamped_sum(CASE WHEN status = 'posted' THEN amount_cents ELSE 0 "
                 "END), 0) FROM donations WHERE weekly_batch_id = ?1"));
  PR_TRY(stmt.bind(1, batch_id));
  PR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(kNoRowsText);
  return stmt.col_i64(0);
}

namespace {

// The stored batch as close and reopen see it.
struct StoredBatch {
  std::string title;
  std::string status;
  std::string week_start_date;
};

// A batch id with no row is refused with the batch-not-found text.
Result<StoredBatch> read_stored_batch(Db& db, std::int64_t id) {
  return read_row_by_id<StoredBatch>(
      db, "SELECT title, status, week_start_date FROM weekly_donation_batches WHERE id = ?1", id,
      kWeeklyBatchNotFoundText, [](const Stmt& s) -> Result<StoredBatch> {
        StoredBatch batch;
        PR_ASSIGN(batch.title, s.col_text(0));
        PR_ASSIGN(batch.status, s.col_text(1));
        PR_ASSIGN(batch.week_start_date, s.col_text(2));
        return batch;
      });
}

// The audit row of a batch change: no before image.
AuditRow batch_audit_row(const char* action, std::int64_t id, std::string summary,
                         const nlohmann::json& after) {
  return AuditRow{.action = action,
                  .entity_type = "weekly_batch",
                  .entity_id = id,
                  .summary = std::move(summary),
                  .after_json = audit_image(after)};
}

}  // namespace

Result<std::vector<WeeklyBatch>> create_weekly_batch(const NewWeeklyBatchInput& input,
                                                     std::string_view session_token,
                                                     AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string title = trim(input.title);
  // The title and both week dates are required after trimming; the deposit date and the notes may
  // be blank.
  if (title.empty()) return fail(kBatchTitleRequiredText);
  const std::string start = trim(input.week_start_date);
  const std::string end = trim(input.week_end_date);
  if (start.empty() || end.empty()) return fail(kBatchWeekDatesRequiredText);
  const std::string deposit = trim(input.deposit_date);
  const std::string notes = trim(input.notes);

  // The lock reads only the start; the end and a deposit date are stored
  // as given, so they must be calendar dates too. A blank deposit date is
  // allowed (the deposit may not have been made yet).
  if (!is_calendar_date(end) || (!deposit.empty() && !is_calendar_date(deposit))) {
    return fail(kInvalidDateText);
  }

  PR_ASSIGN(auto db, state.db.lock());
  // The start date's month must be editable; close and reopen later judge the batch by the same
  // date.
  PR_TRY(ensure_input_date_editable(*db, start));
  const nlohmann::json after = {{"depositDate", deposit},
                                {"notes", notes},
                                {"title", title},
                                {"weekEndDate", end},
                                {"weekStartDate", start}};
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, deposit_date, "
      "notes) VALUES (?1, ?2, ?3, ?4, ?5)",
      [&](std::int64_t id) {
        // The audit row takes its id from commit_audited_statement, as the donor and donation
        // creates do.
        return batch_audit_row("create", id, "Weekly batch created: " + title, after);
      },
      nullptr, title, start, end, deposit, notes));
  return load_weekly_batches_from_conn(*db);
}

Result<std::vector<WeeklyBatch>> close_weekly_batch(const CloseWeeklyBatchInput& input,
                                                    std::string_view session_token,
                                                    AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  // A counted total of 0 is accepted; a negative one is refused before the lock.
  if (input.counted_total_cents < 0) return fail(kCountedTotalNegativeText);
  const std::string notes = trim(input.notes);

  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredBatch batch, read_stored_batch(*db, input.id));
  // Only the exact word counts as closed; any other stored status may close.
  if (batch.status == "closed") return fail(kBatchAlreadyClosedText);
  // The lock is judged by the week start date, so a week spanning two months follows the month it
  // starts in.
  PR_TRY(ensure_month_editable(*db, batch.week_start_date));
  PR_ASSIGN(std::int64_t registered, weekly_batch_registered_total(*db, input.id));
  // A note is needed only when the totals differ: counted 10000 against registered 10000 closes
  // without one, but 9800 against 10000 needs it.
  if (input.counted_total_cents != registered && notes.empty()) {
    return fail(kClosingNoteRequiredText);
  }
  // A registered total from before amounts were bounded may lie anywhere in
  // 64 bits: the difference is clamped, never wrapped.
  const std::int64_t difference = subtract_cents(input.counted_total_cents, registered);

  // The audit image keeps both totals and the difference as they stood at the close.
  const nlohmann::json after = {{"countedTotalCents", input.counted_total_cents},
                                {"differenceCents", difference},
                                {"id", input.id},
                                {"notes", notes},
                                {"registeredTotalCents", registered},
                                {"status", "closed"},
                                {"title", batch.title}};
  // The number of rows changed is not examined.
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "UPDATE weekly_donation_batches SET status = 'closed', counted_total_cents = ?1, "
      "close_notes = ?2, closed_at = CURRENT_TIMESTAMP WHERE id = ?3",
      batch_audit_row("close", input.id, "Weekly batch closed: " + batch.title, after), nullptr,
      input.counted_total_cents, notes, input.id));
  return load_weekly_batches_from_conn(*db);
}

Result<std::vector<WeeklyBatch>> reopen_weekly_batch(const ReopenWeeklyBatchInput& input,
                                                     std::string_view session_token,
                                                     AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const std::string reason = trim(input.reason);
  // A reason of only spaces is refused before the lock is taken.
  if (reason.empty()) return fail(kBatchReopenReasonRequiredText);

  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredBatch batch, read_stored_batch(*db, input.id));
  // Only the exact word 'closed' can be reopened, the same test close uses to refuse.
  if (batch.status != "closed") return fail(kOnlyClosedBatchesReopenText);
  PR_TRY(ensure_month_editable(*db, batch.week_start_date));

  // closed_at is cleared, so the list reads it as "" again; the reason goes to reopened_reason,
  // which the list query does not read.
  const nlohmann::json after = {
      {"id", input.id}, {"reason", reason}, {"status", "open"}, {"title", batch.title}};
  // The counted total and the closing note of the last close stay.
  PR_TRY(commit_audited_statement(
      *db, state.journal,
      "UPDATE weekly_donation_batches SET status = 'open', reopened_reason = ?1, closed_at = NULL "
      "WHERE id = ?2",
      batch_audit_row("reopen", input.id, "Weekly batch reopened: " + batch.title, after), nullptr,
      reason, input.id));
  return load_weekly_batches_from_conn(*db);
}

}  // namespace pennaroy
