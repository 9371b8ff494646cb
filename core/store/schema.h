#pragma once
// The database layout: every table, index and seed row, and the in-place
// migration that brings a file from any earlier build up to date. There is
// no version number; each step decides from what the file holds and is safe
// to run again. A subsystem's own tables are registered with the host and
// created after the fixed ones (store/registry.h).
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Creates the schema where it is missing and migrates it (switches foreign
// keys on first). Runs on every open; answers the first database error that
// is not ignored.
Status init_database(Db& db);

// Makes sure `table` has a column named `column`; when it has none, executes
// `alter_sql` (a complete ALTER TABLE ... ADD COLUMN statement). `table` is a
// constant of the program, never user input.
Status ensure_column_exists(Db& db, std::string_view table, std::string_view column,
                            std::string_view alter_sql);

// Every table the program creates: the fixed tables, then those the
// subsystems registered (store/registry.h), in creation order.
std::vector<std::string_view> program_table_names();

// Opens the file with the program's connection settings and runs
// init_database on it; on failure no connection is kept.
Result<Db> open_validated_app_connection(const std::filesystem::path& path);

}  // namespace pennaroy
