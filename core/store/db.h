#pragma once
// Thin RAII layer over the SQLite C interface. Every failure answers the
// error text of the database layer (SQLite's own message, or a short
// sentence for mistakes of this layer such as a column of the wrong type).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error_text.h"
#include "base/memory.h"
#include "base/result.h"

namespace pennaroy {

class Stmt;

// The answer of every statement on a connection that is not open (after a
// restore could not reopen the database).
inline constexpr const char* kDatabaseNotOpenText =
    "The database is not open. Restart Pennaroy to open it again.";

class Db {
 public:
  Db() = default;
  explicit Db(sqlite3* handle) : handle_(handle) {}
  Db(Db&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  // Read-write, create, URI names, no connection mutex, extended result
  // codes, busy timeout 5,000 ms.
  static Result<Db> open(const std::filesystem::path& path);

  sqlite3* handle() const { return handle_; }
  bool is_open() const { return handle_ != nullptr; }
  void close();
  // Closes for certain: fails, leaving the connection open, while any
  // statement of it is still unfinalised or SQLite refuses the close.
  Status close_checked();

  // Runs one or more statements without results.
  Status exec(std::string_view sql);
  Result<Stmt> prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;
  // Whether a transaction is open (SQLite's autocommit mode is off): after a
  // commit or a rollback it is not.
  bool in_transaction() const { return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0; }
  // Error text for the failure `rc` on this connection.
  std::string error_text(int rc) const;

 private:
  sqlite3* handle_ = nullptr;
};

class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Stmt(Stmt&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Parameters are numbered from 1.
  Status bind(int index, std::int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Status bind(int index, std::string_view value);
  Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Status bind(int index, std::nullptr_t);
  Status bind(int index, const std::optional<std::int64_t>& value);
  Status bind(int index, const std::optional<std::string>& value);

  // Binds all arguments from index 1 in order.
  template <class... Args>
  Status bind_all(const Args&... args) {
    int i = 0;
    Status st;
    ((st ? (st = bind(++i, args), void()) : void()), ...);
    return st;
  }

  // true: a row is ready; false: done.
  Result<bool> step();
  // Steps to completion, expecting no rows.
  Status run();
  Status reset();

  int column_count() const;
  bool is_null(int col) const;
  // Strict readers: the stored type must match (NULL is refused) and text
  // must be valid UTF-8.
  Result<std::int64_t> col_i64(int col) const;
  Result<std::string> col_text(int col) const;
  Result<bool> col_bool(int col) const;  // integer 0 or 1
  // NULL gives nullopt; otherwise the stored type must match.
  Result<std::optional<std::int64_t>> col_opt_i64(int col) const;
  Result<std::optional<std::string>> col_opt_text(int col) const;
  std::string_view col_name(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  std::string error_text(int rc) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Steps `stmt` to its end, reading each row with `read` (a callable taking
// `const Stmt&` and answering `Result<T>`); the first failure, of a step or
// of a row, is the answer and the rows read so far are dropped.
// `reserve` is the number of rows expected (a hint; 0 when unknown).
template <class T, class Read>
Result<std::vector<T>> collect_rows(Stmt& stmt, Read&& read, std::size_t reserve = 0) {
  std::vector<T> rows;
  if (reserve > 0) {
    rows.reserve(reserve);
    advise_huge_pages(rows.data(), rows.capacity() * sizeof(T));
  }
  for (;;) {
    PR_ASSIGN(bool has_row, stmt.step());
    if (!has_row) return rows;
    PR_ASSIGN(T row, read(std::as_const(stmt)));
    rows.push_back(std::move(row));
  }
}

// Prepares `sql`, binds `params` from ?1 in order and steps to the first
// row: answers the statement standing on that row, or "Query returned no
// rows" when there is none.
template <class... Params>
Result<Stmt> query_row(Db& db, std::string_view sql, const Params&... params) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  PR_TRY(stmt.bind_all(params...));
  PR_ASSIGN(bool has_row, stmt.step());
  if (!has_row) return fail(kNoRowsText);
  return stmt;
}

}  // namespace pennaroy
