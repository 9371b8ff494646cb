#pragma once
// Reading query rows into records: the strict column kinds of the lists and
// the loops that gather a whole list or nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
template <class T, class Map>
Result<std::vector<T>> collect(Stmt& stmt, Map&& map) {
  return collect_rows<T>(stmt, [&map](const Stmt& current) -> Result<T> {
    RowReader row(current);
    T record = map(row);
    if (row.error()) return fail(*row.error());
    return record;
  });
}

template <class T, class Map>
Result<std::vector<T>> load_list(Db& db, std::string_view sql, Map&& map) {
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  return collect<T>(stmt, std::forward<Map>(map));
}
}  // namespace pennaroy
