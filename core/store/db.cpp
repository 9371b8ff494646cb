/*
 * Wraps an SQLite connection (Db) and a prepared statement (Stmt) as owners of their handles, with
 * every failure answered as text. Db::open turns on extended result codes and a five-second busy
 * wait, and registers clamped_sum, an aggregate that keeps its total in 128 bits. prepare hands
 * out a Stmt that keeps the connection handle for its error texts. A Stmt is bound by 1-based
 * index, stepped or run to the end, and read column by column with strict type checks: no value is
 * converted, and text must be valid UTF-8.
 */
#include "store/db.h"

#include <cstring>

#include "base/error_text.h"
#include "base/money.h"
#include "base/utf8.h"

namespace pennaroy {

namespace {

// clamped_sum(x): the sum of the non-NULL values as integers, carried in 128
// bits and clamped to the 64-bit range at the end; 0 over no rows. SQLite's
// SUM() answers "integer overflow" instead, and a single stored amount near
// the 64-bit bound (from before amounts were bounded) would then fail every
// list and sign-in that totals it. Costs one call per row, as SUM() does.
// SQLite's aggregate memory is aligned for 8 bytes only, not the 16 that a
// 128-bit integer asks for, so the total is copied in and out of it.
void clamped_sum_step(sqlite3_context* context, int, sqlite3_value** values) {
  // SQLite zeroes this memory on its first allocation, so the total starts at 0. The slot is taken
  // before the NULL check, so a group of only NULLs still has a slot and finishes at 0.
  void* slot = sqlite3_aggregate_context(context, sizeof(WideCents));
  if (slot == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) return;
  WideCents total;
  std::memcpy(&total, slot, sizeof total);
  // sqlite3_value_int64 turns a REAL or TEXT value into an integer by SQLite's own rules, so such
  // values are summed as well.
  total += sqlite3_value_int64(values[0]);
  std::memcpy(slot, &total, sizeof total);
}

void clamped_sum_final(sqlite3_context* context) {
  // Size 0: no row was seen, nothing is allocated.
  void* slot = sqlite3_aggregate_context(context, 0);
  WideCents total = 0;
  if (slot != nullptr) std::memcpy(&total, slot, sizeof total);
  sqlite3_result_int64(context, clamp_cents(total));
}

}  // namespace

// Closes its own connection first, then takes the other's handle and nulls it there, so the
// moved-from Db's destructor closes nothing.
Db& Db::operator=(Db&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Db::~Db() { close(); }

void Db::close() {
  if (handle_ != nullptr) {
    // sqlite3_close_v2 never fails on unfinalized statements; it defers the close until they are
    // finalized, so the destructor cannot leak or abort.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
}

Status Db::close_checked() {
  if (handle_ == nullptr) return {};
  // Unlike close(), sqlite3_close fails with SQLITE_BUSY while statements are still open, and the
  // handle is then kept so the caller can finalize them and try again.
  int rc = sqlite3_close(handle_);
  if (rc != SQLITE_OK) return fail(db_error_text(handle_, rc));
  handle_ = nullptr;
  return {};
}

Result<Db> Db::open(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  // NOMUTEX drops SQLite's own locking of the connection, so one Db must never be used from two
  // threads at once.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still return a handle that carries the error message, so the text is read
    // before that handle is closed.
    std::string text = db_error_text(handle, rc);
    sqlite3_close_v2(handle);
    return fail(text);
  }
  // Wrapping the handle first means every failing return below closes it through the destructor.
  Db db(handle);
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, 5000);
  // clamped_sum exists only on connections opened here, so any query that uses it must run on such
  // a Db.
  rc = sqlite3_create_function_v2(handle, "clamped_sum", 1,
                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                  nullptr, clamped_sum_step, clamped_sum_final, nullptr);
  if (rc != SQLITE_OK) return fail(db.error_text(rc));
  return db;
}

Status Db::exec(std::string_view sql) {
  if (handle_ == nullptr) return fail(kDatabaseNotOpenText);
  // sqlite3_exec needs a NUL-terminated string, which a string_view need not be. It also runs
  // every statement in the text.
  std::string text(sql);
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(error_text(rc));
  return {};
}

Result<Stmt> Db::prepare(std::string_view sql) {
  if (handle_ == nullptr) return fail(kDatabaseNotOpenText);
  sqlite3_stmt* stmt = nullptr;
  // Passing the length avoids a copy; only the first statement in the text is compiled, and any
  // text after it is ignored.
  int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error_text(rc));
  }
  return Stmt(handle_, stmt);
}

std::int64_t Db::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }
int Db::changes() const { return sqlite3_changes(handle_); }
std::string Db::error_text(int rc) const { return db_error_text(handle_, rc); }

Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

std::string Stmt::error_text(int rc) const { return db_error_text(db_, rc); }

namespace {
Status bind_rc(const Stmt& s, int rc, sqlite3* db) {
  (void)s;
  // SQLITE_RANGE means the index is outside 1 to the statement's parameter count.
  if (rc == SQLITE_RANGE) return fail("Wrong number of statement parameters");
  if (rc != SQLITE_OK) return fail(db_error_text(db, rc));
  return {};
}
}  // namespace

Status Stmt::bind(int index, std::int64_t value) {
  return bind_rc(*this, sqlite3_bind_int64(stmt_, index, value), db_);
}
Status Stmt::bind(int index, std::string_view value) {
  return bind_rc(
      *this,
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
      db_);
}
Status Stmt::bind(int index, std::nullptr_t) {
  return bind_rc(*this, sqlite3_bind_null(stmt_, index), db_);
}
Status Stmt::bind(int index, const std::optional<std::int64_t>& value) {
  if (value) return bind(index, *value);
  return bind(index, nullptr);
}
Status Stmt::bind(int index, const std::optional<std::string>& value) {
  if (value) return bind(index, std::string_view(*value));
  return bind(index, nullptr);
}

Result<bool> Stmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(error_text(rc));
}

// Steps until the statement is done and discards any rows it yields.
Status Stmt::run() {
  for (;;) {
    PR_ASSIGN(bool row, step());
    if (!row) return {};
  }
}

Status Stmt::reset() {
  // sqlite3_reset reports the failure of the last step again, so a statement whose step failed
  // answers that error here.
  int rc = sqlite3_reset(stmt_);
  if (rc != SQLITE_OK) return fail(error_text(rc));
  // Bindings survive a reset, so they are cleared to keep one use's values out of the next.
  sqlite3_clear_bindings(stmt_);
  return {};
}

int Stmt::column_count() const { return sqlite3_column_count(stmt_); }
bool Stmt::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
std::string_view Stmt::col_name(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  // A column with no name is answered as empty text.
  return n ? n : "";
}

namespace {
const char* type_name(int t) {
  switch (t) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}
std::string type_error(const Stmt& s, int col, int found, const char* wanted) {
  return "Invalid column type " + std::string(type_name(found)) +
         " at index: " + std::to_string(col) + ", name: " + std::string(s.col_name(col)) +
         " (expected " + wanted + ")";
}
}  // namespace

Result<std::int64_t> Stmt::col_i64(int col) const {
  int t = sqlite3_column_type(stmt_, col);
  // No conversion is made: a REAL in an integer column fails with "Invalid column type Real at
  // index: 2, name: amount_cents (expected Integer)".
  if (t != SQLITE_INTEGER) return fail(type_error(*this, col, t, "Integer"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<std::string> Stmt::col_text(int col) const {
  int t = sqlite3_column_type(stmt_, col);
  if (t != SQLITE_TEXT) return fail(type_error(*this, col, t, "Text"));
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  // The copy is made with the reported byte count, so embedded NUL bytes are kept.
  std::string value(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
  // Invalid bytes fail the read instead of being replaced.
  if (!is_valid_utf8(value)) {
    return fail("Conversion error from type Text at index: " + std::to_string(col) +
                ", name: " + std::string(col_name(col)) + ", invalid utf-8 sequence");
  }
  return value;
}

Result<bool> Stmt::col_bool(int col) const {
  PR_ASSIGN(std::int64_t v, col_i64(col));
  // Only 0 and 1 are accepted, so a stored 2 fails rather than reading as true.
  if (v != 0 && v != 1) {
    return fail("Integral value out of range at index " + std::to_string(col) + ": " +
                std::to_string(v));
  }
  return v == 1;
}

Result<std::optional<std::int64_t>> Stmt::col_opt_i64(int col) const {
  // NULL is checked first, because col_i64 would reject it as a type error.
  if (is_null(col)) return std::optional<std::int64_t>{};
  PR_ASSIGN(std::int64_t v, col_i64(col));
  return std::optional<std::int64_t>(v);
}

Result<std::optional<std::string>> Stmt::col_opt_text(int col) const {
  if (is_null(col)) return std::optional<std::string>{};
  PR_ASSIGN(std::string v, col_text(col));
  return std::optional<std::string>(std::move(v));
}

}  // namespace pennaroy
