/*
 * Serves the audit trail to the front end by reading the newest audit_logs rows from the database
 * and by checking the journal file's hash chain against its state file. The list command needs
 * only a session. The integrity command needs an Admin: it flushes pending outbox events while
 * holding the database lock, then checks the journal while holding its folder lock. The check
 * gathers every problem as text instead of stopping at the first, so one run reports all broken
 * lines.
 */
#include "audit/audit_log.h"

#include <limits>

#include "access/sessions.h"
#include "audit/journal.h"
#include "base/clock.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace pennaroy {

// Keys are the camelCase names the front end reads, written in the order shown.
void AuditLogEntry::write_json(JsonWriter& w) const {
  w.begin_object();
  w.member("id", id);
  w.member("action", action);
  w.member("entityType", entity_type);
  w.member("entityId", entity_id);
  w.member("summary", summary);
  w.member("beforeJson", before_json);
  w.member("afterJson", after_json);
  w.member("createdAt", created_at);
  w.end_object();
}

void AuditJournalIntegrityResult::write_json(JsonWriter& w) const {
  w.begin_object();
  w.member("isValid", is_valid);
  // The unsigned 64-bit counters go through raw as their decimal digits.
  w.key("totalEntries").raw(std::to_string(total_entries));
  w.key("lastSequence").raw(std::to_string(last_sequence));
  w.member("lastHash", last_hash);
  w.key("stateSequence").raw(std::to_string(state_sequence));
  w.member("stateLastHash", state_last_hash);
  w.key("checkedAtUnix").raw(std::to_string(checked_at_unix));
  w.key("problems").begin_array();
  for (const std::string& problem : problems) w.value(problem);
  w.end_array();
  w.end_object();
}

Result<std::vector<AuditLogEntry>> load_audit_logs(Db& db) {
  // Newest first by id, cut at kAuditLogListLimit rows (200).
  PR_ASSIGN(Stmt st, db.prepare("SELECT id, action, entity_type, entity_id, summary, before_json, "
                                "after_json, created_at FROM audit_logs ORDER BY id DESC LIMIT " +
                                std::to_string(kAuditLogListLimit)));
  // Column indexes follow the SELECT list, and a column read error ends the lambda with that
  // error.
  return collect_rows<AuditLogEntry>(st, [](const Stmt& st) -> Result<AuditLogEntry> {
    AuditLogEntry row;
    PR_ASSIGN(row.id, st.col_i64(0));
    PR_ASSIGN(row.action, st.col_text(1));
    PR_ASSIGN(row.entity_type, st.col_text(2));
    PR_ASSIGN(row.entity_id, st.col_i64(3));
    PR_ASSIGN(row.summary, st.col_text(4));
    PR_ASSIGN(row.before_json, st.col_text(5));
    PR_ASSIGN(row.after_json, st.col_text(6));
    PR_ASSIGN(row.created_at, st.col_text(7));
    return row;
  });
}

Result<AuditJournalIntegrityResult> check_audit_journal_integrity(const fs::path& journal_dir) {
  AuditJournalIntegrityResult result;
  PR_ASSIGN(result.checked_at_unix, current_unix_seconds());
  // A missing state file reads as sequence 0 with an empty hash, so a fresh folder with no journal
  // comes out valid.
  PR_ASSIGN(AuditJournalStateSnapshot state, read_audit_journal_state(journal_dir));
  result.state_sequence = state.sequence;
  result.state_last_hash = state.last_hash;

  // The file is read as a stream; its lines are checked as they come.
  PR_ASSIGN(
      std::optional<JournalChainEnd> walked,
      walk_audit_journal_file(journal_dir, [&](const JournalLineCheck& line) -> Status {
        const std::string number = std::to_string(line.line_number);
        auto& problems = result.problems;
        // An unparsable line gets only this problem and returns early, because its sequence, link
        // and hash cannot be checked; the walk goes on to the next line.
        if (line.entry == nullptr) {
          problems.push_back("Line " + number + " is not valid journal JSON: " + line.parse_error);
          return {};
        }
        if (!line.sequence_ok) {
          problems.push_back("Line " + number + " has sequence " +
                             std::to_string(line.entry->sequence) + ", but expected " +
                             std::to_string(line.expected_sequence) + ".");
        }
        if (!line.link_ok) {
          problems.push_back("Line " + number + " has an invalid previous hash link.");
        }
        if (!line.hash_ok) {
          problems.push_back("Line " + number + " hash does not match its contents.");
        }
        return {};
      }));
  // With no journal file the result is valid only while the state is still genesis; for example,
  // state sequence 5 with no file gives one problem.
  if (!walked) {
    if (state.sequence != 0 || !state.last_hash.empty()) {
      result.problems.push_back("Journal file is missing, but journal state expects entries.");
    }
    result.is_valid = result.problems.empty();
    return result;
  }
  const JournalChainEnd& end = *walked;
  const std::uint64_t last_sequence = end.last_sequence;
  const std::string& last_hash = end.last_hash;

  if (state.sequence != last_sequence) {
    result.problems.push_back("Journal state sequence is " + std::to_string(state.sequence) +
                              ", but the last journal entry is " + std::to_string(last_sequence) +
                              ".");
  }
  if (state.last_hash != last_hash) {
    result.problems.push_back(
        "Journal state last hash does not match the last journal entry hash.");
  }
  result.last_sequence = last_sequence;
  // Sequences count from 1, so a chain ending at sequence 42 is reported as 42 entries.
  result.total_entries = last_sequence;
  result.last_hash = last_hash;
  result.is_valid = result.problems.empty();
  return result;
}

Result<std::vector<AuditLogEntry>> list_audit_logs(std::string_view session_token,
                                                   AppSessions& sessions, AppDb& db) {
  // Any valid session is enough here; the token only has to resolve.
  PR_TRY(session_from_token(session_token, sessions));
  PR_ASSIGN(auto conn, db.lock());
  return load_audit_logs(*conn);
}

Result<AuditJournalIntegrityResult> verify_audit_journal_integrity(std::string_view session_token,
                                                                   AppSessions& sessions, AppDb& db,
                                                                   AuditJournal& journal) {
  PR_TRY(require_admin_session(session_token, sessions));
  PR_ASSIGN(auto conn, db.lock());
  // Pending events are written to the file first so the check sees every committed change, and a
  // flush failure is answered in place of a check.
  PR_TRY(flush_pending_audit_journal_events(*conn, journal));
  // The folder lock is held for the whole check, as check_audit_journal_integrity requires.
  PR_ASSIGN(auto dir, journal.lock());
  return check_audit_journal_integrity(*dir);
}

}  // namespace pennaroy
