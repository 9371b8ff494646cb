#pragma once
// Loaders of the stored lists. Each reads a whole table in display order on
// the open connection (the caller holds AppDb) and answers the complete list
// or the error text of the first failure; never a partial list.
#include <vector>

#include "admin/records.h"
#include "base/json_write.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Master records (inactive rows included).
Result<std::vector<Department>> load_departments_from_conn(Db& db);
// The departments written straight into `w` as a JSON array, row by row.
Status write_departments_json(Db& db, JsonWriter& w);
Result<std::vector<UserAccount>> load_users_from_conn(Db& db);
// The one profile row; "Query returned no rows" before first-run setup.
Result<ChurchProfile> load_church_profile(Db& db);

}  // namespace pennaroy
