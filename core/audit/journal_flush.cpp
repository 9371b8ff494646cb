// The outbox flush: every audit event committed to the database but not yet
// in the journal file is appended in commit order and marked written; an
// event whose line is already in the file (a kill between the append and the
// mark) is not written twice, the chain is checked and the state file caught
// up instead.
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "audit/fault_point.h"
#include "audit/journal.h"
#include "audit/journal_internal.h"
#include "base/error_text.h"
#include "store/rows.h"

namespace fs = std::filesystem;

namespace pennaroy {

using namespace journal_detail;

namespace {

struct PendingAuditJournalEvent {
  std::int64_t id = 0;
  std::string event_key;
  std::string action;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::string summary;
  std::string before_json;
  std::string after_json;
};

Result<std::vector<PendingAuditJournalEvent>> load_pending_events(Db& db) {
  PR_ASSIGN(Stmt st, db.prepare("SELECT id, event_key, action, entity_type, entity_id, summary, "
                                "before_json, after_json FROM audit_journal_outbox "
                                "WHERE exported_at IS NULL ORDER BY id ASC"));
  return collect_rows<PendingAuditJournalEvent>(
      st, [](const Stmt& st) -> Result<PendingAuditJournalEvent> {
        PendingAuditJournalEvent row;
        PR_ASSIGN(row.id, st.col_i64(0));
        PR_ASSIGN(row.event_key, st.col_text(1));
        PR_ASSIGN(row.action, st.col_text(2));
        PR_ASSIGN(row.entity_type, st.col_text(3));
        PR_ASSIGN(row.entity_id, st.col_i64(4));
        PR_ASSIGN(row.summary, st.col_text(5));
        PR_ASSIGN(row.before_json, st.col_text(6));
        PR_ASSIGN(row.after_json, st.col_text(7));
        return row;
      });
}

// The event's line is already in the file: check the whole chain, then bring
// the state file up to the last line when it lags behind.
Status recover_written_event(const fs::path& dir) {
  PR_ASSIGN(std::optional<JournalChainEnd> walked,
            walk_audit_journal_file(dir, [](const JournalLineCheck& line) -> Status {
              if (line.entry == nullptr) return fail(line.parse_error);
              if (!line.sound()) return fail(kJournalInvalidDataText);
              return {};
            }));
  if (!walked) return fail(io_error_text(ENOENT));
  const JournalChainEnd& end = *walked;
  PR_ASSIGN(AuditJournalStateSnapshot state, read_audit_journal_state(dir));
  if (state.sequence > end.last_sequence) return fail(kJournalMissingEntriesText);
  if (state.sequence == end.last_sequence) {
    if (state.last_hash != end.last_hash) return fail(kJournalStateHashConflictText);
    return {};
  }
  return write_audit_journal_state(dir, {end.last_sequence, end.last_hash});
}

}  // namespace

Status flush_pending_audit_journal_events_to_dir(Db& db, const fs::path& journal_dir) {
  PR_ASSIGN(std::vector<PendingAuditJournalEvent> pending, load_pending_events(db));
  // A torn line at the end (a kill during an append) would stop the search
  // for the events' keys below; it is cut back first.
  if (!pending.empty()) PR_TRY(settle_journal_file_tail(journal_dir));
  for (const PendingAuditJournalEvent& row : pending) {
    PR_ASSIGN(bool written, journal_has_event(journal_dir, &row.event_key));
    if (written) {
      PR_TRY(recover_written_event(journal_dir));
    } else {
      PR_TRY(append_audit_journal_event_to_dir_with_key(journal_dir, row.action, row.entity_type,
                                                        row.entity_id, row.summary, row.before_json,
                                                        row.after_json, row.event_key));
    }
    PENNAROY_FAULT_POINT("before_mark");
    PR_ASSIGN(Stmt mark, db.prepare("UPDATE audit_journal_outbox SET exported_at = "
                                    "CURRENT_TIMESTAMP WHERE id = ?1 AND exported_at IS NULL"));
    PR_TRY(mark.bind(1, row.id));
    PR_TRY(mark.run());
    PENNAROY_FAULT_POINT("after_mark");
  }
  return {};
}

Status flush_pending_audit_journal_events(Db& db, AuditJournal& journal) {
  PR_ASSIGN(auto guard, journal.lock());
  return flush_pending_audit_journal_events_to_dir(db, *guard);
}

}  // namespace pennaroy
