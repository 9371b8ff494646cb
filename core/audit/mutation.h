#pragma once
// The audited change: a domain write, its audit_logs row and its journal
// event in the outbox commit together or not at all; the event is then
// copied to the journal file (a failure there only leaves it pending).
//
// Typical use inside a command that holds AppDb:
//
//   std::int64_t id = 0;
//   PR_TRY(commit_recoverable_audit_mutation(db, state.journal, [&](Db& conn)
//       -> Result<DurableAuditJournalEvent> {
//     PR_ASSIGN(Stmt st, conn.prepare("INSERT INTO donors (...) VALUES (?1, ...)"));
//     PR_TRY(st.bind_all(...));
//     PR_TRY(st.run());
//     id = conn.last_insert_rowid();  // before the audit row replaces it
//     return write_audit_row(conn, {.action = "create", .entity_type = "donor", .entity_id = id,
//                                   .summary = "Donor created: " + name,
//                                   .after_json = audit_image(after)});
//   }));
//
// A step may also answer AuditedChange<T> to carry a value out; that form of
// commit_recoverable_audit_mutation then answers Result<T>.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "access/state.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kAuditSavepointName = "recoverable_audit_mutation";
inline constexpr const char* kAuditPendingAfterChangeWarning =
    "Audit journal synchronization remains pending after a committed accounting change: ";

// One change's journal event on its way from the command to the journal file;
// its fields are the outbox columns.
struct DurableAuditJournalEvent {
  std::string event_key;  // random UUID v4, lower-case hyphenated
  std::string action;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::string summary;
  std::string before_json;  // "" when there is no image
  std::string after_json;   // "" when there is no image

  // Copies the values and draws a fresh event key. Cannot fail.
  static DurableAuditJournalEvent make(std::string action, std::string entity_type,
                                       std::int64_t entity_id, std::string summary,
                                       std::string before_json, std::string after_json);
};

// Stores the event as one audit_journal_outbox row.
Status enqueue_audit_journal_event(Db& db, const DurableAuditJournalEvent& event);

// The values of one audit_logs row. An empty image is "no image": its column
// is left out of the INSERT so that the column default (the empty text) applies.
struct AuditRow {
  std::string action = {};
  std::string entity_type = {};
  std::int64_t entity_id = 0;
  std::string summary = {};
  std::string before_json = {};
  std::string after_json = {};
};

// Inserts exactly one audit_logs row and answers the matching event (same
// action, entity type, id, summary and images; fresh key). Vocabulary words
// (lower-case letters and '_') are written as SQL literals, anything else is
// bound as a parameter; the id, the summary and the images are always bound.
Result<DurableAuditJournalEvent> write_audit_row(Db& db, const AuditRow& row);
// The same, for the changes whose event carries images the row leaves out.
Result<DurableAuditJournalEvent> write_audit_row(Db& db, const AuditRow& row,
                                                 std::string event_before_json,
                                                 std::string event_after_json);

// An audit image: compact JSON, object keys in byte order (nlohmann::json
// keeps its keys sorted), written by the core's JSON writer.
std::string audit_image(const nlohmann::json& object);

using AuditChangeStep = std::function<Result<DurableAuditJournalEvent>(Db&)>;

// Runs one audited change on `db` (the AppDb connection, no transaction
// open; one left open by an earlier failure is rolled back first, and when
// it cannot be the change is refused): SAVEPOINT recoverable_audit_mutation;
// the step; the outbox row; RELEASE. Any failure after the savepoint rolls
// back to it, releases it and answers the failure's text; a release that
// does not commit rolls the whole transaction back and fails. After the
// commit, pending events are flushed to the journal (taking `journal`); a
// flush failure is only a warning.
Status commit_recoverable_audit_mutation(Db& db, AuditJournal& journal,
                                         const AuditChangeStep& change);

// How many audited changes this thread has committed (both procedures count).
// The dispatcher reads it before and after a command: a command that fails
// after one of its changes committed (its lists could not be reloaded, its
// answer could not be built) is answered as saved, never as a failure, or
// the user would save the same change again.
std::uint64_t audited_commits_on_this_thread();

// A step's answer that carries a value out of the audited change.
template <class T>
struct AuditedChange {
  T value;
  DurableAuditJournalEvent event;
};

template <class R>
struct audited_change_result : std::false_type {};
template <class T>
struct audited_change_result<Result<AuditedChange<T>>> : std::true_type {
  using value_type = T;
};

// The same procedure for a step answering Result<AuditedChange<T>>; answers the
// step's value after the commit.
template <class Step>
requires audited_change_result<std::invoke_result_t<Step&, Db&>>::value auto
commit_recoverable_audit_mutation(Db& db, AuditJournal& journal, Step&& step)
    -> Result<typename audited_change_result<std::invoke_result_t<Step&, Db&>>::value_type> {
  using T = typename audited_change_result<std::invoke_result_t<Step&, Db&>>::value_type;
  std::optional<T> value;
  PR_TRY(commit_recoverable_audit_mutation(
      db, journal, AuditChangeStep([&](Db& conn) -> Result<DurableAuditJournalEvent> {
        auto change = step(conn);
        if (!change) return fail(std::move(change).error());
        value.emplace(std::move(change->value));
        return std::move(change->event);
      })));
  return std::move(*value);
}

// An audit row whose journal event carries images the row leaves out.
struct AuditRowWithEventImages {
  AuditRow row;
  std::string event_before_json;
  std::string event_after_json;
};

inline Result<DurableAuditJournalEvent> write_audit_row(Db& db, const AuditRowWithEventImages& r) {
  return write_audit_row(db, r.row, r.event_before_json, r.event_after_json);
}

// The most common audited change: one statement on one row and its audit
// row. Runs `sql` with `params`, then writes the audit row that `row_for`
// makes (an AuditRow, or an AuditRowWithEventImages) from the connection's
// last inserted row id (read before the audit row's own insert replaces it;
// an UPDATE's row ignores it). With `no_row_text` set, a statement that
// changes no row fails the change with that text, and it is rolled back.
template <class RowFor, class... Params>
requires std::invocable<RowFor&, std::int64_t> Status
commit_audited_statement(Db& db, AuditJournal& journal, std::string_view sql, RowFor&& row_for,
                         const char* no_row_text, const Params&... params) {
  return commit_recoverable_audit_mutation(
      db, journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt stmt, conn.prepare(sql));
        PR_TRY(stmt.bind_all(params...));
        PR_TRY(stmt.run());
        if (no_row_text != nullptr && conn.changes() == 0) return fail(no_row_text);
        return write_audit_row(conn, row_for(conn.last_insert_rowid()));
      });
}

// The same for a statement whose audit row is known beforehand.
template <class... Params>
Status commit_audited_statement(Db& db, AuditJournal& journal, std::string_view sql,
                                const AuditRow& row, const char* no_row_text,
                                const Params&... params) {
  return commit_audited_statement(
      db, journal, sql, [&](std::int64_t) { return row; }, no_row_text, params...);
}

// Writes the audit row and puts its event in the outbox: the last step of a
// body given to commit_audited_transaction.
Status enqueue_audit_row(Db& db, const AuditRow& row);

// The changes that are one plain transaction of their own (the remittance
// batches: a batch row, its lines and one audit row): `body` writes the rows
// and ends with enqueue_audit_row; all of it commits together or not at all
// (store/savepoint.h, with_transaction). After the commit the pending events
// are copied to the journal; a failure there is only a warning,
// `pending_warning` followed by its text.
Status commit_audited_transaction(Db& db, AuditJournal& journal, std::string_view pending_warning,
                                  const std::function<Status(Db&)>& body);

}  // namespace pennaroy
