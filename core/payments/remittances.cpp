/*
 * Reads remittance commands from positional JSON input, checks them against the session, the
 * period locks, fund and account lookups and balances as of the date, then writes rows and an
 * audit entry in one committed step and answers the reloaded lists. A single remittance is one row
 * in conference_remittances. A batch is one conference_remittance_batches row plus one
 * conference_remittances row per line, tied by batch_id and sharing the batch's date, account,
 * recipient and reference. Each command takes the database lock once and does every later read and
 * write on that locked handle. A void moves the batch and its posted lines to 'voided' together
 * and records before and after images.
 */
#include "payments/remittances.h"

#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/journal.h"
#include "audit/mutation.h"
#include "base/log.h"
#include "base/utf8.h"
#include "funds/names.h"
#include "ledger/balances.h"
#include "payments/common.h"
#include "payments/loaders.h"
#include "period/period_lock.h"

namespace pennaroy {

// Fields are read by position 0 to 6, each with its wire name, and the first field that fails ends
// the read with its error, so no partial input is returned.
Result<NewConferenceRemittanceInput> NewConferenceRemittanceInput::read(const InputReader& r) {
  NewConferenceRemittanceInput in;
  PR_ASSIGN(in.date, r.text(0, "date"));
  PR_ASSIGN(in.fund, r.text(1, "fund"));
  PR_ASSIGN(in.account, r.text(2, "account"));
  PR_ASSIGN(in.amount_cents, r.amount_cents(3, "amountCents"));
  PR_ASSIGN(in.recipient, r.text(4, "recipient"));
  PR_ASSIGN(in.reference, r.text(5, "reference"));
  PR_ASSIGN(in.notes, r.text(6, "notes"));
  return in;
}

// A line is read from its own reader, which the batch read opens for each array element, with
// positions 0 to 2.
Result<NewConferenceRemittanceBatchLineInput> NewConferenceRemittanceBatchLineInput::read(
    const InputReader& r) {
  NewConferenceRemittanceBatchLineInput in;
  PR_ASSIGN(in.fund, r.text(0, "fund"));
  PR_ASSIGN(in.amount_cents, r.amount_cents(1, "amountCents"));
  PR_ASSIGN(in.notes, r.text(2, "notes"));
  return in;
}

// Positions 0 to 4 are plain texts and position 5 is the nested lines array. An empty array is
// accepted here and refused later by the create command.
Result<NewConferenceRemittanceBatchInput> NewConferenceRemittanceBatchInput::read(
    const InputReader& r) {
  NewConferenceRemittanceBatchInput in;
  PR_ASSIGN(in.date, r.text(0, "date"));
  PR_ASSIGN(in.account, r.text(1, "account"));
  PR_ASSIGN(in.recipient, r.text(2, "recipient"));
  PR_ASSIGN(in.reference, r.text(3, "reference"));
  PR_ASSIGN(in.notes, r.text(4, "notes"));
  const nlohmann::json* lines = r.member(5, "lines");
  // An absent lines member is an error rather than an empty batch.
  if (lines == nullptr) {
    return fail("missing field `lines` (struct " + std::string(kName) + ")");
  }
  if (!lines->is_array()) {
    return fail("invalid type: " + describe_json_value(*lines) +
                ", expected a sequence (field `lines` of struct " + std::string(kName) + ")");
  }
  for (const nlohmann::json& element : *lines) {
    using Line = NewConferenceRemittanceBatchLineInput;
    // Each element gets its own reader, checked against the line's name and three-field count, and
    // the first bad element fails the whole batch.
    PR_ASSIGN(InputReader line_reader, InputReader::open(element, Line::kName, Line::kFields));
    PR_ASSIGN(Line line, Line::read(line_reader));
    in.lines.push_back(std::move(line));
  }
  return in;
}

Result<VoidConferenceRemittanceBatchInput> VoidConferenceRemittanceBatchInput::read(
    const InputReader& r) {
  VoidConferenceRemittanceBatchInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.reason, r.text(1, "reason"));
  return in;
}

// Writes the answer as a two-element JSON array, remittances first and batches second, so the
// element order follows these two calls.
void RemittanceLists::write_json(JsonWriter& w) const {
  w.begin_array();
  write_json_list(w, remittances);
  write_json_list(w, batches);
  w.end_array();
}

// The message names the trimmed fund text of the failing line, e.g. a line sent as ' Missions '
// answers "The fund 'Missions' is not an active conference fund."
std::string line_fund_not_conference_text(std::string_view fund) {
  return "The fund '" + std::string(fund) + "' is not an active conference fund.";
}

namespace {

// Both lists are read from the one locked connection the caller holds, after its commit, so the
// answer includes the rows just written.
Result<RemittanceLists> load_remittance_lists(Db& db) {
  RemittanceLists lists;
  PR_ASSIGN(lists.remittances, load_conference_remittances_from_conn(db));
  PR_ASSIGN(lists.batches, load_conference_remittance_batches_from_conn(db));
  return lists;
}

// The image of a single remittance.
std::string conference_remittance_audit_json(std::string_view date, std::string_view fund,
                                             std::string_view account, std::int64_t amount_cents,
                                             std::string_view recipient, std::string_view reference,
                                             std::string_view notes) {
  // Callers pass the trimmed texts as sent rather than the names the lookups resolved, so the
  // image records what was chosen.
  return audit_image({{"account", account},
                      {"amountCents", amount_cents},
                      {"date", date},
                      {"fund", fund},
                      {"notes", notes},
                      {"recipient", recipient},
                      {"reference", reference}});
}

// One line inside a batch image; the stored form also carries the line's id.
nlohmann::json remittance_batch_line_json(std::int64_t amount_cents, std::string_view fund,
                                          std::string_view notes,
                                          std::optional<std::int64_t> id = std::nullopt) {
  // Creation passes no id because lines have none before their insert; the void's before image
  // passes each stored id, so the two images of one batch differ by that key.
  nlohmann::json line = {{"amountCents", amount_cents}, {"fund", fund}, {"notes", notes}};
  if (id) line["id"] = *id;
  return line;
}

// A batch's texts as they are stored and written to the audit trail.
struct TrimmedBatch {
  // Only the batch-level texts are trimmed here; each line's fund and notes are trimmed in
  // check_batch_lines.
  std::string date, account, recipient, reference, notes;

  explicit TrimmedBatch(const NewConferenceRemittanceBatchInput& in)
      : date(trim(in.date)),
        account(trim(in.account)),
        recipient(trim(in.recipient)),
        reference(trim(in.reference)),
        notes(trim(in.notes)) {}
};

// One checked line: its resolved fund and its own amount and notes.
struct BatchLine {
  // The looked-up fund whose name and id are written to the line's row, while fund_text goes to
  // the audit image.
  LedgerFundRef fund;
  std::string fund_text;  // the trimmed text sent, for the audit image
  // Set from the input only after the line's amount has been checked to be above zero.
  std::int64_t amount_cents = 0;
  std::string notes;
};

// The distinct funds of a batch in the order they first appear, with the
// sum of their lines.
struct FundSum {
  LedgerFundRef fund;
  std::int64_t cents = 0;
};

// The result of check_batch_lines: lines keep input order, fund_sums hold one entry per distinct
// fund id, and total_cents is the sum of every line amount.
struct CheckedBatch {
  std::vector<BatchLine> lines;
  std::vector<FundSum> fund_sums;
  std::int64_t total_cents = 0;
};

// Checks the lines in input order, each one whole before the next, and sums
// them by fund id. A total or fund sum that overflows 64 bits is refused as a
// total not above zero, the text that answers a wrapped sum.
Result<CheckedBatch> check_batch_lines(
    Db& db, const std::vector<NewConferenceRemittanceBatchLineInput>& in) {
  CheckedBatch batch;
  // Maps a fund id to its slot in fund_sums, so repeated funds add into one sum while fund_sums
  // keeps first-appearance order.
  std::unordered_map<std::int64_t, std::size_t> fund_index;
  // Set by any wrapped addition and reported only after the loop, so every later line is still
  // checked first.
  bool overflowed = false;
  for (const auto& line : in) {
    BatchLine checked;
    checked.fund_text = trim(line.fund);
    // Each line is checked in this order: fund text, amount, fund lookup; the first failing line
    // answers and later lines are not looked at.
    if (checked.fund_text.empty()) return fail(kLineFundRequiredText);
    if (line.amount_cents <= 0) return fail(kLineAmountNotPositiveText);
    auto fund = active_conference_fund_ref_by_name(db, checked.fund_text);
    // The lookup's own failure is replaced by a text naming this line's fund.
    if (!fund) return fail(line_fund_not_conference_text(checked.fund_text));
    checked.fund = std::move(*fund);
    checked.amount_cents = line.amount_cents;
    checked.notes = trim(line.notes);

    // For lines A 500, B 300, A 200: A takes slot 0, B slot 1, and the third line finds A's slot
    // again, giving fund_sums A 700, B 300 and a total of 1000.
    auto [it, added] = fund_index.try_emplace(checked.fund.id, batch.fund_sums.size());
    if (added) batch.fund_sums.push_back({checked.fund, 0});
    std::int64_t& fund_cents = batch.fund_sums[it->second].cents;
    // __builtin_add_overflow stores the wrapped sum and returns true on overflow; the |= keeps the
    // flag set once any sum has wrapped.
    overflowed |= __builtin_add_overflow(fund_cents, line.amount_cents, &fund_cents);
    overflowed |= __builtin_add_overflow(batch.total_cents, line.amount_cents, &batch.total_cents);
    batch.lines.push_back(std::move(checked));
  }
  // An empty list also lands here, with a total of zero.
  if (overflowed || batch.total_cents <= 0) return fail(kRemittanceTotalNotPositiveText);
  return batch;
}

// The posted batch row as the void reads it.
struct StoredBatch {
  // status is read back although the query only matches posted rows, so it is always 'posted' and
  // feeds the before image.
  std::string date, account;
  std::int64_t total_cents = 0;
  std::string recipient, reference, notes, status;
};

Result<StoredBatch> read_posted_batch(Db& db, std::int64_t id) {
  // The read sits in a lambda so that or_text covers its prepare, bind, step and column reads
  // alike, not only the missing row.
  auto read = [&]() -> Result<StoredBatch> {
    PR_ASSIGN(Stmt st, db.prepare("SELECT remittance_date, account, total_cents, recipient, "
                                  "reference, notes, status FROM conference_remittance_batches "
                                  "WHERE id = ?1 AND status = 'posted'"));
    PR_TRY(st.bind(1, id));
    PR_ASSIGN(bool row, st.step());
    // No row means the id is unknown or the batch is no longer posted; both answer the same text.
    if (!row) return fail(kRemittanceNotEditableText);
    StoredBatch b;
    PR_ASSIGN(b.date, st.col_text(0));
    PR_ASSIGN(b.account, st.col_text(1));
    PR_ASSIGN(b.total_cents, st.col_i64(2));
    PR_ASSIGN(b.recipient, st.col_text(3));
    PR_ASSIGN(b.reference, st.col_text(4));
    PR_ASSIGN(b.notes, st.col_text(5));
    PR_ASSIGN(b.status, st.col_text(6));
    return b;
  };
  return or_text(read(), kRemittanceNotEditableText);
}

// The batch's posted lines as images, lowest id first; a database failure
// answers its own text.
Result<std::vector<nlohmann::json>> read_posted_line_images(Db& db, std::int64_t batch_id) {
  // Only posted lines are read, in ascending id so the before image lists them in insert order;
  // their count is later compared with the rows the void updates.
  PR_ASSIGN(Stmt st, db.prepare("SELECT id, fund, amount_cents, notes FROM conference_remittances "
                                "WHERE batch_id = ?1 AND status = 'posted' ORDER BY id ASC"));
  PR_TRY(st.bind(1, batch_id));
  return collect_rows<nlohmann::json>(st, [](const Stmt& row) -> Result<nlohmann::json> {
    PR_ASSIGN(std::int64_t id, row.col_i64(0));
    PR_ASSIGN(std::string fund, row.col_text(1));
    PR_ASSIGN(std::int64_t amount, row.col_i64(2));
    PR_ASSIGN(std::string notes, row.col_text(3));
    return remittance_batch_line_json(amount, fund, notes, id);
  });
}

}  // namespace

Result<std::vector<ConferenceRemittance>> create_conference_remittance(
    const NewConferenceRemittanceInput& input, std::string_view session_token, AppState& state) {
  // The session is checked before any input, then the amount before the texts; the first failure
  // answers.
  PR_TRY(require_money_session(session_token, state.sessions));
  if (input.amount_cents <= 0) return fail(kAmountNotPositiveText);
  const std::string date = trim(input.date);
  if (date.empty()) return fail(kRemittanceDateRequiredText);
  const std::string fund_text = trim(input.fund);
  if (fund_text.empty()) return fail(kChooseConferenceFundText);
  const std::string account_text = trim(input.account);
  if (account_text.empty()) return fail(kChooseRemittanceAccountText);
  const std::string recipient = trim(input.recipient);
  if (recipient.empty()) return fail(kRecipientRequiredText);
  // Reference and notes may be empty after trimming; only date, fund, account and recipient are
  // required.
  const std::string reference = trim(input.reference);
  const std::string notes = trim(input.notes);

  PR_ASSIGN(auto db, state.db.lock());
  PR_TRY(ensure_input_date_editable(*db, date));
  // The conference-fund lookup's own text is the answer here.
  PR_ASSIGN(LedgerFundRef fund, active_conference_fund_ref_by_name(*db, fund_text));
  // An unknown or inactive account answers the remittance-specific text instead of the lookup's.
  PR_ASSIGN(LedgerAccountRef account,
            or_text(active_account_ref_by_name(*db, account_text), kRemittanceAccountNotFoundText));
  // Both balances are checked as of the remittance date, fund first, so a fund shortfall answers
  // before an account shortfall.
  PR_TRY(ensure_fund_balance_for_remittance(*db, fund, date, input.amount_cents));
  PR_TRY(ensure_account_balance_for_remittance(*db, account, date, input.amount_cents));

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt insert, conn.prepare("INSERT INTO conference_remittances (remittance_date, "
                                            "fund, fund_id, account, account_id, amount_cents, "
                                            "recipient, reference, notes) "
                                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
        // The row stores the resolved fund and account names with their ids, while the audit image
        // below keeps the trimmed texts as sent.
        PR_TRY(insert.bind_all(date, fund.name, fund.id, account.name, account.id,
                               input.amount_cents, recipient, reference, notes));
        PR_TRY(insert.run());
        // Read on the same connection right after the insert, so it is this row's id, used as the
        // audit entity id.
        const std::int64_t id = conn.last_insert_rowid();
        return write_audit_row(
            conn,
            {.action = "create",
             .entity_type = "conference_remittance",
             .entity_id = id,
             .summary = "Conference remittance created: " + fund_text + " to " + recipient,
             .after_json = conference_remittance_audit_json(
                 date, fund_text, account_text, input.amount_cents, recipient, reference, notes)});
      }));
  // The answer is the reloaded remittance list, not just the new row.
  return load_conference_remittances_from_conn(*db);
}

Result<RemittanceLists> create_conference_remittance_batch(
    const NewConferenceRemittanceBatchInput& input, std::string_view session_token,
    AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  const TrimmedBatch b(input);
  if (b.date.empty()) return fail(kRemittanceDateRequiredText);
  if (b.account.empty()) return fail(kChooseRemittanceAccountText);
  if (b.recipient.empty()) return fail(kRecipientRequiredText);
  // Lines are only counted here; their content is checked after the lock, since the fund lookups
  // need the database.
  if (input.lines.empty()) return fail(kRemittanceLinesRequiredText);

  PR_ASSIGN(auto db, state.db.lock());
  PR_TRY(ensure_input_date_editable(*db, b.date));
  PR_ASSIGN(LedgerAccountRef account,
            or_text(active_account_ref_by_name(*db, b.account), kRemittanceAccountNotFoundText));
  // A failure in any line stops the command before any balance is checked.
  PR_ASSIGN(CheckedBatch checked, check_batch_lines(*db, input.lines));
  // Every distinct fund once, against the sum of its lines, then the account
  // against the whole total.
  for (const FundSum& sum : checked.fund_sums) {
    // Funds are checked on their summed lines: two lines of 300 on a fund holding 500 pass one by
    // one but fail here as 600.
    PR_TRY(ensure_fund_balance_for_remittance(*db, sum.fund, b.date, sum.cents));
  }
  // The account, shared by every line, is checked once against the whole total.
  PR_TRY(ensure_account_balance_for_remittance(*db, account, b.date, checked.total_cents));

  nlohmann::json line_images = nlohmann::json::array();
  for (const BatchLine& line : checked.lines) {
    line_images.push_back(
        remittance_batch_line_json(line.amount_cents, line.fund_text, line.notes));
  }
  // The image and summary are built before the transaction, so the callback only writes; lines
  // appear in input order with their sent fund text and no ids.
  const std::string after = audit_image({{"account", b.account},
                                         {"date", b.date},
                                         {"lines", std::move(line_images)},
                                         {"notes", b.notes},
                                         {"recipient", b.recipient},
                                         {"reference", b.reference},
                                         {"totalCents", checked.total_cents}});
  // The total goes in as whole cents, e.g. a total of 1000 gives "Conference remittance batch
  // created: 1000 to " followed by the recipient.
  const std::string summary =
      "Conference remittance batch created: " + std::to_string(checked.total_cents) + " to " +
      b.recipient;

  PR_TRY(commit_audited_transaction(
      *db, state.journal, kRemittanceCreatePendingWarning, [&](Db& conn) -> Status {
        // The batch row is written first because each line row needs its id as batch_id.
        PR_ASSIGN(Stmt batch_insert,
                  conn.prepare("INSERT INTO conference_remittance_batches (remittance_date, "
                               "account, account_id, total_cents, recipient, reference, notes) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        PR_TRY(batch_insert.bind_all(b.date, account.name, account.id, checked.total_cents,
                                     b.recipient, b.reference, b.notes));
        PR_TRY(batch_insert.run());
        const std::int64_t batch_id = conn.last_insert_rowid();
        PR_ASSIGN(
            Stmt line_insert,
            conn.prepare("INSERT INTO conference_remittances (batch_id, remittance_date, "
                         "fund, fund_id, account, account_id, amount_cents, recipient, "
                         "reference, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
        for (const BatchLine& line : checked.lines) {
          // The one prepared insert is reset before each line so it can be rebound and run again.
          PR_TRY(line_insert.reset());
          // Each line repeats the batch's date, account, recipient and reference beside its own
          // fund, amount and notes.
          PR_TRY(line_insert.bind_all(batch_id, b.date, line.fund.name, line.fund.id, account.name,
                                      account.id, line.amount_cents, b.recipient, b.reference,
                                      line.notes));
          PR_TRY(line_insert.run());
        }
        return enqueue_audit_row(conn, {.action = "create",
                                        .entity_type = "conference_remittance_batch",
                                        .entity_id = batch_id,
                                        .summary = summary,
                                        .after_json = after});
      }));
  return load_remittance_lists(*db);
}

Result<RemittanceLists> void_conference_remittance_batch(
    const VoidConferenceRemittanceBatchInput& input, std::string_view session_token,
    AppState& state) {
  PR_TRY(require_money_session(session_token, state.sessions));
  // The reason is required after trimming and is checked before the lock is taken.
  const std::string reason = trim(input.reason);
  if (reason.empty()) return fail(kVoidReasonRequiredText);

  PR_ASSIGN(auto db, state.db.lock());
  // An unknown id, an already voided batch or a failed read all stop here with the not-editable
  // text.
  PR_ASSIGN(StoredBatch stored, read_posted_batch(*db, input.id));
  // The lines carry the batch's date; only the batch's is checked.
  PR_TRY(ensure_month_editable(*db, stored.date));
  // Lines are read before the transaction, and their number is what the lines update must match.
  PR_ASSIGN(std::vector<nlohmann::json> lines, read_posted_line_images(*db, input.id));
  const std::size_t line_count = lines.size();

  // The before image carries the stored columns and each posted line with its id, so the audit
  // shows what is voided.
  const std::string before = audit_image({{"account", stored.account},
                                          {"date", stored.date},
                                          {"id", input.id},
                                          {"lines", std::move(lines)},
                                          {"notes", stored.notes},
                                          {"recipient", stored.recipient},
                                          {"reference", stored.reference},
                                          {"status", stored.status},
                                          {"totalCents", stored.total_cents}});
  // The after image holds only what changes: the id, the new status and the reason.
  const std::string after =
      audit_image({{"id", input.id}, {"status", "voided"}, {"voidReason", reason}});
  const std::string summary = "Conference remittance batch voided: " + reason;

  PR_TRY(commit_audited_transaction(
      *db, state.journal, kRemittanceVoidPendingWarning, [&](Db& conn) -> Status {
        PR_ASSIGN(Stmt batch_update,
                  conn.prepare("UPDATE conference_remittance_batches SET status = 'voided', "
                               "void_reason = ?1, updated_at = CURRENT_TIMESTAMP "
                               "WHERE id = ?2 AND status = 'posted'"));
        PR_TRY(batch_update.bind_all(reason, input.id));
        PR_TRY(batch_update.run());
        // Exactly one batch row must move from posted to voided; zero means it changed after
        // read_posted_batch.
        if (conn.changes() != 1) return fail(kBatchChangedWhileVoidingText);
        PR_ASSIGN(Stmt lines_update,
                  conn.prepare("UPDATE conference_remittances SET status = 'voided', "
                               "void_reason = ?1, updated_at = CURRENT_TIMESTAMP "
                               "WHERE batch_id = ?2 AND status = 'posted'"));
        PR_TRY(lines_update.bind_all(reason, input.id));
        PR_TRY(lines_update.run());
        // Every line read earlier must be voided: for a batch read with three posted lines,
        // changes() must be 3, and any other count fails the callback.
        if (static_cast<std::size_t>(conn.changes()) != line_count) {
          return fail(kLinesChangedWhileVoidingText);
        }
        return enqueue_audit_row(conn, {.action = "void",
                                        .entity_type = "conference_remittance_batch",
                                        .entity_id = input.id,
                                        .summary = summary,
                                        .before_json = before,
                                        .after_json = after});
      }));
  return load_remittance_lists(*db);
}

}  // namespace pennaroy
