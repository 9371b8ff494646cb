#pragma once
// The audit journal on disk: the JSON-lines file audit-journal.jsonl, one
// hash-chained entry per line, and journal-state.json, which remembers the
// last entry's sequence and hash. Every operation takes the journal folder as
// its first argument so it serves the live folder and a staged copy alike.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/state.h"
#include "base/result.h"
#include "base/utf8.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kJournalFileName = "audit-journal.jsonl";
inline constexpr const char* kJournalStateFileName = "journal-state.json";

inline constexpr const char* kJournalInvalidDataText =
    "The audit journal contains invalid data and cannot safely resume synchronization.";
inline constexpr const char* kJournalMissingEntriesText =
    "The audit journal file is missing entries recorded by its state and cannot be repaired "
    "automatically.";
inline constexpr const char* kJournalStateHashConflictText =
    "The audit journal state hash conflicts with the journal file and cannot be repaired "
    "automatically.";

// One line of the journal file.
struct AuditJournalEntry {
  std::uint64_t sequence = 0;
  std::uint64_t created_at_unix = 0;
  std::string action;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::string summary;
  std::string before_json;
  std::string after_json;
  std::string previous_hash;
  std::string entry_hash;
  std::optional<std::string> event_key;  // absent on the restores' entries
};

// The state file: the last appended entry's sequence and hash (0 and "" before
// the first).
struct AuditJournalStateSnapshot {
  std::uint64_t sequence = 0;
  std::string last_hash;
};

// SHA-256 (64 lower-case hex digits) of the entry's members other than
// entryHash, as compact JSON with keys in byte order.
std::string audit_journal_entry_hash(const AuditJournalEntry& entry);

// The entry's line without its line feed: compact JSON, keys in line order.
std::string audit_journal_line_text(const AuditJournalEntry& entry);
// The state file's text: pretty JSON, two-blank indent, no final line feed.
std::string audit_journal_state_text(const AuditJournalStateSnapshot& state);

// Journal line reader: one JSON value (object with keys in any order, or an
// array of the values in field order); eventKey may be missing or null.
Result<AuditJournalEntry> parse_audit_journal_entry(std::string_view text);
Result<AuditJournalStateSnapshot> parse_audit_journal_state(std::string_view text);

// Splits journal text at line feeds (a carriage return before a line feed
// goes with it). Every line is kept, blank ones included, so index + 1 is
// the file's own line number.
std::vector<std::string_view> split_journal_lines(std::string_view text);
// True when the line is empty or only white space.
bool is_blank_journal_line(std::string_view line);

// Receives one line of the journal file (without its line feed and a
// carriage return before it) and its line number, from 1.
using JournalLineVisitor = std::function<Status(std::uint64_t line_number, std::string_view line)>;

// Reads audit-journal.jsonl in the folder as a stream through a fixed buffer
// (a line longer than the buffer is gathered on its own) and hands every
// line, blank ones included, to `visit`. Answers false when the file cannot
// be looked up (absent). A failure of `visit` stops the visits, but the rest
// of the file is still read and checked as UTF-8: a read failure or invalid
// UTF-8 anywhere in the file is the answer before it, as when the whole file
// is read first.
Result<bool> read_audit_journal_lines(const std::filesystem::path& dir,
                                      const JournalLineVisitor& visit);

// One non-blank line of the journal as the chain walk finds it.
struct JournalLineCheck {
  std::uint64_t line_number = 0;             // the file's own, blank lines counted
  const AuditJournalEntry* entry = nullptr;  // null when the line is not journal JSON
  std::string parse_error;                   // why, when `entry` is null
  std::uint64_t expected_sequence = 0;
  bool sequence_ok = false;  // the sequence follows the last good line's
  bool link_ok = false;      // previousHash is the last good line's entryHash
  bool hash_ok = false;      // entryHash matches the line's contents
  bool sound() const { return entry != nullptr && sequence_ok && link_ok && hash_ok; }
};

// Where the chain ends: the last parsed entry's sequence and hash (0 and ""
// for a journal without one).
struct JournalChainEnd {
  std::uint64_t last_sequence = 0;
  std::string last_hash;
};

// The chain walk's state and the room its lines reuse: one entry and one
// canonical text serve every line, so a long journal is checked without an
// allocation per line.
class JournalChainWalker {
 public:
  // Checks one non-blank line (valid UTF-8, as read_audit_journal_lines
  // hands it over) against the chain so far.
  const JournalLineCheck& check(std::uint64_t line_number, std::string_view line);
  // Moves the chain past the line last checked, when it parsed.
  void advance();
  const JournalChainEnd& end() const { return end_; }

 private:
  JournalLineCheck check_;
  AuditJournalEntry entry_;
  std::string canonical_;
  JournalChainEnd end_;
  std::uint64_t expected_ = 1;
};

// Walks the hash chain of the journal file line by line (streamed, see
// read_audit_journal_lines), handing each non-blank line's check to `visit`;
// a line that is not journal JSON does not move the chain on. A failure
// answered by `visit` ends the walk with it. nullopt when there is no file.
template <class Visit>
Result<std::optional<JournalChainEnd>> walk_audit_journal_file(const std::filesystem::path& dir,
                                                               Visit&& visit);

// Reads journal-state.json; a state file that cannot be looked up reads as
// the genesis state (0, "").
Result<AuditJournalStateSnapshot> read_audit_journal_state(const std::filesystem::path& dir);
// Replaces journal-state.json through a synchronised temporary file and a rename.
Status write_audit_journal_state(const std::filesystem::path& dir,
                                 const AuditJournalStateSnapshot& state);

// Appends one entry after the state file's last one and rolls the state
// forward. `event_key` is the outbox event's key (none for a restore's entry).
Status append_audit_journal_event_to_dir_with_key(
    const std::filesystem::path& dir, std::string_view action, std::string_view entity_type,
    std::int64_t entity_id, std::string_view summary, std::string_view before_json,
    std::string_view after_json, const std::optional<std::string>& event_key);

// Writes every pending outbox event to the journal in the folder, in commit
// order, and marks each written. A line already in the file (found by its
// event key) is not written again: the chain is re-checked and the state file
// rolled forward instead.
Status flush_pending_audit_journal_events_to_dir(Db& db, const std::filesystem::path& journal_dir);

// The same on the live journal folder, holding the AuditJournal lock for the
// whole flush. The caller holds AppDb.
Status flush_pending_audit_journal_events(Db& db, AuditJournal& journal);

// Reads the event keys of the live journal file into memory unless they are
// known for the file as it is, holding the AuditJournal lock meanwhile, so
// that a flush waits for them instead of reading them too. Run in the
// background at start-up: on a journal of many years the first change after
// a start then does not wait for the whole file to be read. A stop request
// ends the reading early and keeps nothing; a failure is left for the next
// flush, which meets and answers it.
void preload_journal_event_keys(AuditJournal& journal, const std::atomic<bool>& stop);

// Where a journal found without its church is kept, in the data folder:
// this prefix and the UTC time it was kept aside ("20260522T143000Z").
inline constexpr const char* kJournalKeptAsidePrefix = "audit-journal-kept-";

// When the journal folder holds anything, renames it to
// "audit-journal-kept-<UTC time>" beside it (a "-2", "-3", ... added when
// that name is taken) and makes a new, empty journal folder in its place;
// answers the name it was kept under, or nothing when there was nothing to
// keep. Nothing is deleted. The caller holds the AuditJournal lock.
Result<std::optional<std::filesystem::path>> set_aside_audit_journal(
    const std::filesystem::path& journal_dir);

template <class Visit>
Result<std::optional<JournalChainEnd>> walk_audit_journal_file(const std::filesystem::path& dir,
                                                               Visit&& visit) {
  JournalChainWalker walker;
  PR_ASSIGN(bool present, read_audit_journal_lines(
                              dir, [&](std::uint64_t line_number, std::string_view line) -> Status {
                                if (is_blank_journal_line(line)) return {};
                                PR_TRY(visit(walker.check(line_number, line)));
                                walker.advance();
                                return {};
                              }));
  if (!present) return std::optional<JournalChainEnd>{};
  return std::optional<JournalChainEnd>(walker.end());
}

}  // namespace pennaroy
