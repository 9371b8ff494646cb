/*
 * Commits the archive or reactivate write shared by funds and accounts, and counts the other
 * active rows that archiving checks first.
 */
#include "funds/audited_write.h"

#include <nlohmann/json.hpp>

#include "base/error_text.h"

namespace pennaroy {

namespace {

// Builds the {name, status} image used for both sides of a status change.
std::string status_image(const std::string& name, bool active) {
  return audit_image(nlohmann::json{{"name", name}, {"status", active_status_word(active)}});
}

}  // namespace

Status commit_status_change(Db& db, AuditJournal& journal, std::int64_t id,
                            const std::string& stored_name, const StatusChange& change) {
  // The before status is inferred from active_after, not read. For example, an archive (false)
  // records Active, then Inactive.
  AuditRow row{.action = change.action,
               .entity_type = change.entity_type,
               .entity_id = id,
               .summary = change.summary_prefix + stored_name,
               .before_json = status_image(stored_name, !change.active_after),
               .after_json = status_image(stored_name, change.active_after)};
  return commit_audited_statement(db, journal, change.update_sql, row, nullptr, id);
}

// The table name is spliced into the SQL text, while the id is bound as ?1.
Result<std::int64_t> count_other_active(Db& db, std::string_view table, std::int64_t id) {
  PR_ASSIGN(Stmt stmt, query_row(db,
                                 "SELECT COUNT(*) FROM " + std::string(table) +
                                     " WHERE is_active = 1 AND id != ?1",
                                 id));
  // COUNT(*) always yields one row, read as column 0.
  return stmt.col_i64(0);
}

}  // namespace pennaroy
