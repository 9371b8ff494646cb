#pragma once
// Reading the audit trail: the newest audit-log rows, and the check of the
// journal file's hash chain against its state file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/json_write.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr int kAuditLogListLimit = 200;

// One audit_logs row as sent to the front end.
struct AuditLogEntry {
  std::int64_t id = 0;
  std::string action;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::string summary;
  std::string before_json;
  std::string after_json;
  std::string created_at;

  void write_json(JsonWriter& w) const;
};

// The answer of the journal check; `problems` empty means the journal is sound.
struct AuditJournalIntegrityResult {
  bool is_valid = true;
  std::uint64_t total_entries = 0;
  std::uint64_t last_sequence = 0;
  std::string last_hash;
  std::uint64_t state_sequence = 0;
  std::string state_last_hash;
  std::uint64_t checked_at_unix = 0;
  std::vector<std::string> problems;

  void write_json(JsonWriter& w) const;
};

// The newest 200 audit-log rows, newest first. The caller holds AppDb.
Result<std::vector<AuditLogEntry>> load_audit_logs(Db& db);

// Re-reads the journal folder and checks sequences, links, hashes and the
// state file; repairs nothing. Problems are part of the result; an error text
// means the check could not run (clock, state file, journal file unreadable).
// The caller holds the folder's AuditJournal lock.
Result<AuditJournalIntegrityResult> check_audit_journal_integrity(
    const std::filesystem::path& journal_dir);

// The commands. list_audit_logs: any signed-in user.
Result<std::vector<AuditLogEntry>> list_audit_logs(std::string_view session_token,
                                                   AppSessions& sessions, AppDb& db);
// verify_audit_journal_integrity: Admin only; flushes pending events first
// (its failure is the answer), then checks the journal.
Result<AuditJournalIntegrityResult> verify_audit_journal_integrity(std::string_view session_token,
                                                                   AppSessions& sessions, AppDb& db,
                                                                   AuditJournal& journal);

}  // namespace pennaroy
