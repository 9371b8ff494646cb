#pragma once
// Reading query rows into records: the strict column kinds of the lists and
// the loops that gather a whole list or nothing.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_write.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Reads the columns of the current row by position with the strict kinds of
// the lists: integer (integers only), text (valid UTF-8 only) and
// nullable integer. The first column that cannot be read is kept as the
// row's error; later reads of the same row answer defaults.
class RowReader {
 public:
  explicit RowReader(const Stmt& stmt) : stmt_(stmt) {}

  std::int64_t i64(int col) { return take(stmt_.col_i64(col), std::int64_t{0}); }

  std::optional<std::int64_t> opt_i64(int col) {
    return take(stmt_.col_opt_i64(col), std::optional<std::int64_t>{});
  }

  std::string text(int col) { return take(stmt_.col_text(col), std::string{}); }

  // 1 reads as true, any other integer as false.
  bool flag(int col) { return i64(col) == 1; }

  void set_error(std::string text) {
    if (!error_) error_ = std::move(text);
  }
  const std::optional<std::string>& error() const { return error_; }

 private:
  template <class T>
  T take(Result<T> r, T fallback) {
    if (error_) return fallback;
    if (!r) {
      error_ = std::move(r).error();
      return fallback;
    }
    return std::move(*r);
  }

  const Stmt& stmt_;
  std::optional<std::string> error_;
};

// Runs a prepared statement to its end, mapping each row with `map`; the
// first failure (step or column) ends it and nothing gathered is kept.
// `reserve`: the number of rows expected (a hint; 0 when unknown).
template <class T, class Map>
Result<std::vector<T>> collect(Stmt& stmt, Map&& map, std::size_t reserve = 0) {
  return collect_rows<T>(
      stmt,
      [&map](const Stmt& current) -> Result<T> {
        RowReader row(current);
        T record = map(row);
        if (const auto& error = row.error()) return fail(*error);
        return record;
      },
      reserve);
}

template <class T, class Map>
Result<std::vector<T>> load_list(Db& db, std::string_view sql, Map&& map, std::size_t reserve = 0) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  return collect<T>(stmt, std::forward<Map>(map), reserve);
}

// Reserves the rest of a long list's text from the rows written so far: the
// bytes per row of the `rows` already written (`written` bytes) times the
// rows still expected, with a quarter to spare since texts vary in length.
// At most 1 GiB at once: a few very long rows in the sample must not ask for
// a huge block (the text still grows as needed past the reservation).
inline void reserve_rest_of_list(JsonWriter& w, std::size_t written, std::size_t rows,
                                 std::size_t rows_hint) {
  constexpr std::size_t kMostReserved = std::size_t{1} << 30;
  if (rows == 0 || rows_hint <= rows) return;
  const std::size_t remaining = rows_hint - rows;
  const std::size_t per_row = written / rows + 1;
  std::size_t bytes = per_row > kMostReserved / remaining ? kMostReserved : per_row * remaining;
  bytes += bytes / 4;
  w.reserve_more(std::min(bytes, kMostReserved));
}

// Runs a prepared statement to its end and writes each row, mapped with `map`
// (the same mapping `collect` uses), straight into `w` as one JSON array. One
// record exists at a time, so a long list is never held as records besides
// its text. The first failure (step or column) ends it; the caller drops the
// text written so far. `rows_hint`: the number of rows expected (0 when
// unknown); the text is reserved once a sample of rows has shown their size,
// instead of being copied at every doubling.
template <class Map>
Status write_rows_json(Stmt& stmt, Map&& map, JsonWriter& w, std::size_t rows_hint = 0) {
  constexpr std::size_t kSampleRows = 64;
  const std::size_t start = w.size();
  std::size_t rows = 0;
  w.begin_array();
  for (;;) {
    PR_ASSIGN(bool has_row, stmt.step());
    if (!has_row) break;
    RowReader row(stmt);
    const auto record = map(row);
    if (const auto& error = row.error()) return fail(*error);
    record.write_json(w);
    if (++rows == kSampleRows) reserve_rest_of_list(w, w.size() - start, rows, rows_hint);
  }
  w.end_array();
  return {};
}

// `load_list`'s statement and mapping, written as JSON text row by row.
template <class Map>
Status write_list(Db& db, std::string_view sql, Map&& map, JsonWriter& w,
                  std::size_t rows_hint = 0) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  return write_rows_json(stmt, std::forward<Map>(map), w, rows_hint);
}

// The most rows a list read from the movement table `table` (a name written
// in the code) can hold: its largest id, since rows are never deleted. A
// hint for reserving a large list at once instead of growing it step by step
// (every step moves the whole list); 0 when it cannot be read, and at most a
// few million so that an odd id never asks for a huge block.
inline std::size_t list_size_hint(Db& db, std::string_view table) {
  constexpr std::int64_t kMostReserved = 4'000'000;
  auto stmt = db.prepare("SELECT MAX(rowid) FROM " + std::string(table));
  if (!stmt) return 0;
  auto row = stmt->step();
  if (!row || !*row || stmt->is_null(0)) return 0;
  auto max = stmt->col_i64(0);
  if (!max || *max <= 0) return 0;
  return static_cast<std::size_t>(std::min(*max, kMostReserved));
}
}  // namespace pennaroy
