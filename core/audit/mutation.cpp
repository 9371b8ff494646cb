/*
 * Runs audited changes and writes their audit rows and outbox events. A step (or a transaction
 * body) writes its domain rows plus one audit_logs row through write_audit_row, whose returned
 * event is stored in audit_journal_outbox within the same savepoint or transaction. Only once that
 * commits is the thread-local counter raised and the outbox flushed to the journal. A flush
 * failure is logged and the call still succeeds, leaving the event pending.
 */
#include "audit/mutation.h"

#include "audit/fault_point.h"
#include "audit/journal.h"
#include "base/json_write.h"
#include "base/log.h"
#include "base/uuid.h"
#include "store/savepoint.h"

namespace pennaroy {

DurableAuditJournalEvent DurableAuditJournalEvent::make(std::string action, std::string entity_type,
                                                        std::int64_t entity_id, std::string summary,
                                                        std::string before_json,
                                                        std::string after_json) {
  DurableAuditJournalEvent event;
  // Each call draws a new key, so two events with identical content still differ by key.
  event.event_key = random_uuid_v4();
  event.action = std::move(action);
  event.entity_type = std::move(entity_type);
  event.entity_id = entity_id;
  event.summary = std::move(summary);
  event.before_json = std::move(before_json);
  event.after_json = std::move(after_json);
  return event;
}

Status enqueue_audit_journal_event(Db& db, const DurableAuditJournalEvent& event) {
  PR_ASSIGN(Stmt st, db.prepare("INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
                                "entity_id, summary, before_json, after_json) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  PR_TRY(st.bind_all(event.event_key, event.action, event.entity_type, event.entity_id,
                     event.summary, event.before_json, event.after_json));
  return st.run();
}

namespace {

// Per thread and never reset, so callers compare values taken before and after a command rather
// than reading an absolute count.
thread_local std::uint64_t committed_changes = 0;

// Action and entity-type words are plain lower-case vocabulary; only such a
// word is ever written into the statement text.
bool is_vocabulary_word(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    // Upper case, digits, quotes and spaces all fail: "create" passes, "Create" or "o'x" does not,
    // so no quote can reach the statement text.
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

}  // namespace

Result<DurableAuditJournalEvent> write_audit_row(Db& db, const AuditRow& row,
                                                 std::string event_before_json,
                                                 std::string event_after_json) {
  std::string columns = "action, entity_type, entity_id, summary";
  std::string values;
  int next = 1;
  // Either word failing binds both. Literal form: id ?1, summary ?2, images from ?3. Bound form:
  // ?1 to ?4, images from ?5.
  const bool literal_words = is_vocabulary_word(row.action) && is_vocabulary_word(row.entity_type);
  if (literal_words) {
    values = "'" + row.action + "', '" + row.entity_type + "', ?1, ?2";
    next = 3;
  } else {
    values = "?1, ?2, ?3, ?4";
    next = 5;
  }
  const bool has_before = !row.before_json.empty();
  const bool has_after = !row.after_json.empty();
  if (has_before) {
    columns += ", before_json";
    // With literal words and only an after image, after_json takes ?3; with both images, before is
    // ?3 and after ?4.
    values += ", ?" + std::to_string(next++);
  }
  if (has_after) {
    columns += ", after_json";
    values += ", ?" + std::to_string(next++);
  }
  PR_ASSIGN(Stmt st,
            db.prepare("INSERT INTO audit_logs (" + columns + ") VALUES (" + values + ")"));
  // Binding must follow exactly the placeholder order built above, or values land in the wrong
  // columns.
  int index = 1;
  if (!literal_words) {
    PR_TRY(st.bind(index++, row.action));
    PR_TRY(st.bind(index++, row.entity_type));
  }
  PR_TRY(st.bind(index++, row.entity_id));
  PR_TRY(st.bind(index++, row.summary));
  if (has_before) PR_TRY(st.bind(index++, row.before_json));
  if (has_after) PR_TRY(st.bind(index++, row.after_json));
  PR_TRY(st.run());
  // The event takes the images passed in, not the row's, so it can carry images the row leaves
  // out; a failed insert returns before any key is drawn.
  return DurableAuditJournalEvent::make(row.action, row.entity_type, row.entity_id, row.summary,
                                        std::move(event_before_json), std::move(event_after_json));
}

Result<DurableAuditJournalEvent> write_audit_row(Db& db, const AuditRow& row) {
  return write_audit_row(db, row, row.before_json, row.after_json);
}

std::string audit_image(const nlohmann::json& object) { return to_json_text(object); }

Status commit_recoverable_audit_mutation(Db& db, AuditJournal& journal,
                                         const AuditChangeStep& change) {
  // Outside any transaction the savepoint's release is the commit; inside
  // one it would commit nothing, and the change would be answered as saved
  // and journalled, then lost at the next start.
  PR_TRY(close_abandoned_transaction(db));
  // The change and its outbox row land together or not at all, also when
  // the step throws; success means committed.
  PR_TRY(with_savepoint(db, kAuditSavepointName, [&]() -> Status {
    PR_ASSIGN(DurableAuditJournalEvent event, change(db));
    PR_TRY(enqueue_audit_journal_event(db, event));
    PENNAROY_FAULT_POINT("before_commit");
    return {};
  }));
  // Reached only when the savepoint released, so a failure at "before_commit" is rolled back and
  // uncounted, while one at "after_commit" comes after counting.
  ++committed_changes;
  PENNAROY_FAULT_POINT("after_commit");

  // The change is already committed, so a flush failure must not turn into an error answer; the
  // event stays in the outbox.
  if (auto flushed = flush_pending_audit_journal_events(db, journal); !flushed) {
    log_warn(kAuditPendingAfterChangeWarning + flushed.error());
  }
  return {};
}

std::uint64_t audited_commits_on_this_thread() { return committed_changes; }

Status enqueue_audit_row(Db& db, const AuditRow& row) {
  PR_ASSIGN(DurableAuditJournalEvent event, write_audit_row(db, row));
  return enqueue_audit_journal_event(db, event);
}

Status commit_audited_transaction(Db& db, AuditJournal& journal, std::string_view pending_warning,
                                  const std::function<Status(Db&)>& body) {
  PR_TRY(close_abandoned_transaction(db));
  PR_TRY(with_transaction(db, [&] { return body(db); }));
  // Counted after with_transaction succeeded, as in the savepoint form, so both procedures feed
  // the same counter.
  ++committed_changes;
  if (auto flushed = flush_pending_audit_journal_events(db, journal); !flushed) {
    log_warn(std::string(pending_warning) + flushed.error());
  }
  return {};
}

}  // namespace pennaroy
