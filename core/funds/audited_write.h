#pragma once
// What the fund and account commands share (and the donation commands
// borrow): the stored-row reads (any failure is the command's not-found
// text) and the archive/reactivate change, written through the audit
// folder's commit_audited_statement.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "access/state.h"
#include "audit/mutation.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Reads the one row that `sql` (with ?1 bound to `id`) answers with `read`
// (a callable taking `const Stmt&` and answering Result<T>). Every failure,
// no row included, answers `not_found_text`.
template <class T, class Read>
Result<T> read_row_by_id(Db& db, std::string_view sql, std::int64_t id, const char* not_found_text,
                         Read&& read) {
  auto row = [&]() -> Result<T> {
    PR_ASSIGN(Stmt stmt, db.prepare(sql));
    PR_TRY(stmt.bind(1, id));
    PR_ASSIGN(bool found, stmt.step());
    if (!found) return fail(not_found_text);
    return read(std::as_const(stmt));
  }();
  if (!row) return fail(not_found_text);
  return row;
}

// Fills the members of `row` that the statement's columns name: each column
// must be listed among `texts` or `integers` and hold that type.
template <class T>
Status read_named_columns(
    const Stmt& stmt, std::initializer_list<std::pair<std::string_view, std::string T::*>> texts,
    std::initializer_list<std::pair<std::string_view, std::int64_t T::*>> integers, T& row) {
  for (int col = 0; col < stmt.column_count(); ++col) {
    const std::string_view column = stmt.col_name(col);
    bool known = false;
    for (const auto& [name, member] : texts) {
      if (name != column) continue;
      PR_ASSIGN(row.*member, stmt.col_text(col));
      known = true;
    }
    for (const auto& [name, member] : integers) {
      if (name != column) continue;
      PR_ASSIGN(row.*member, stmt.col_i64(col));
      known = true;
    }
    if (!known) return fail("unexpected column " + std::string(column));
  }
  return {};
}

// "Active" for a stored is_active of 1, "Inactive" otherwise.
inline const char* active_status_word(bool active) { return active ? "Active" : "Inactive"; }

// What archiving or reactivating a fund or an account writes.
struct StatusChange {
  const char* update_sql;  // sets is_active and updated_at WHERE id = ?1
  const char* action;      // "archive" or "reactivate"
  const char* entity_type;
  const char* summary_prefix;  // followed by the stored name
  bool active_after;
};

// The flag, then the audit row whose images are {name, status} before and
// after. The number of changed rows is not examined.
Status commit_status_change(Db& db, AuditJournal& journal, std::int64_t id,
                            const std::string& stored_name, const StatusChange& change);

// Active rows of `table` (fixed: "funds" or "accounts") other than `id`.
Result<std::int64_t> count_other_active(Db& db, std::string_view table, std::int64_t id);

}  // namespace pennaroy
