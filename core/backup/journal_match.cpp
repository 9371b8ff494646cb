/*
 * Checks a backup's journal against its database in one pass over the journal lines. Each keyed
 * line is looked up in the outbox, and each unkeyed line uses up one matching restore audit row
 * from a tally built first. After the pass, the number of lines read is compared with the audit
 * rows, and the outbox rows marked exported from the journal's earliest id onward are compared
 * with the distinct exported ids the journal held.
 */
#include "backup/journal_match.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audit/journal.h"
#include "base/error_text.h"

namespace fs = std::filesystem;

namespace pennaroy {

namespace {

Status not_matching(const std::string& reason) {
  return fail(kJournalNotMatchingPrefix + reason + ").");
}

// Runs a one-value query, binding `param` to ?1 when given; a query that yields no row is an
// error, never a count of zero.
Result<std::int64_t> count_of(Db& db, const char* sql, std::optional<std::int64_t> param = {}) {
  PR_ASSIGN(Stmt st, db.prepare(sql));
  if (param) PR_TRY(st.bind(1, *param));
  PR_ASSIGN(bool row, st.step());
  if (!row) return fail(kNoRowsText);
  return st.col_i64(0);
}

// The restore rows of the database (the only audit rows without an outbox
// event), by summary and after-image, each with how many times it stands.
Result<std::map<std::pair<std::string, std::string>, std::int64_t>> restore_rows(Db& db) {
  PR_ASSIGN(Stmt st, db.prepare("SELECT summary, after_json FROM audit_logs WHERE action = "
                                "'restore' AND entity_type = 'backup' AND entity_id = 0"));
  std::map<std::pair<std::string, std::string>, std::int64_t> rows;
  for (;;) {
    PR_ASSIGN(bool row, st.step());
    if (!row) return rows;
    PR_ASSIGN(std::string summary, st.col_text(0));
    PR_ASSIGN(std::string after, st.col_text(1));
    // Identical restore rows are tallied, so two equal rows let two equal journal lines match and
    // a third such line fails.
    ++rows[{std::move(summary), std::move(after)}];
  }
}

}  // namespace

Status check_journal_matches_database(Db& db, const fs::path& journal_dir) {
  PR_ASSIGN(std::int64_t audit_rows, count_of(db, "SELECT COUNT(*) FROM audit_logs"));
  PR_ASSIGN(auto restores, restore_rows(db));
  // The outbox's key is unique: one indexed look-up a line.
  PR_ASSIGN(Stmt find, db.prepare("SELECT id, exported_at IS NOT NULL FROM audit_journal_outbox "
                                  "WHERE event_key = ?1"));
  std::int64_t lines = 0;
  std::vector<std::int64_t> exported_ids;  // the written events the journal holds
  std::optional<std::int64_t> first_id;    // the journal's earliest event in the outbox
  auto visit = [&](std::uint64_t line_number, std::string_view text) -> Status {
    // Blank and non-JSON lines return before `lines` grows, so they never count against the audit
    // row total.
    if (is_blank_journal_line(text)) return {};
    auto entry = parse_audit_journal_entry(text);
    if (!entry) return {};
    ++lines;
    const std::string where = "journal line " + std::to_string(line_number);
    if (!entry->event_key) {
      auto found = restores.find({entry->summary, entry->after_json});
      if (entry->action != "restore" || entry->entity_type != "backup" || entry->entity_id != 0 ||
          found == restores.end() || found->second == 0) {
        return not_matching(where + " records an event the database does not hold");
      }
      --found->second;
      return {};
    }
    // The lookup statement is reused for every line, so it is reset before its key is rebound.
    PR_TRY(find.reset());
    PR_TRY(find.bind(1, *entry->event_key));
    PR_ASSIGN(bool row, find.step());
    if (!row) return not_matching(where + " records an event the database does not hold");
    PR_ASSIGN(std::int64_t id, find.col_i64(0));
    PR_ASSIGN(bool exported, find.col_bool(1));
    // Keeps the smallest outbox id seen: keyed lines with ids 7, 3 and 9 leave 3.
    first_id = std::min(first_id.value_or(id), id);
    if (exported) exported_ids.push_back(id);
    return {};
  };
  PR_ASSIGN(bool present, read_audit_journal_lines(journal_dir, visit));
  // No journal file: it belongs with any database.
  if (!present) return {};
  if (lines > audit_rows) {
    return not_matching("the journal has " + std::to_string(lines) +
                        " entries, but the database only " + std::to_string(audit_rows) +
                        " audit rows");
  }
  // No keyed line was read, so there is no starting id to check exported events from.
  if (!first_id) return {};
  // Duplicates are dropped so a key repeated in the journal counts once: ids {5, 5, 8} give `held`
  // 2.
  std::sort(exported_ids.begin(), exported_ids.end());
  const auto held = static_cast<std::int64_t>(
      std::unique(exported_ids.begin(), exported_ids.end()) - exported_ids.begin());
  PR_ASSIGN(std::int64_t written,
            count_of(db,
                     "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NOT NULL "
                     "AND id >= ?1",
                     first_id));
  // For example, 4 exported rows from `first_id` on against 2 held gives a refusal naming 2
  // events.
  if (written > held) {
    return not_matching("the database records " + std::to_string(written - held) +
                        " later events as written to the journal that the journal does not hold");
  }
  return {};
}

}  // namespace pennaroy
