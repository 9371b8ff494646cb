#pragma once
// Loaders of the stored lists. Each reads a whole table in display order on
// the open connection (the caller holds AppDb) and answers the complete list
// or the error text of the first failure; never a partial list.
#include <vector>

#include "base/json_write.h"
#include "base/result.h"
#include "funds/records.h"
#include "store/db.h"

namespace pennaroy {

// Master records (inactive rows included), by name.
Result<std::vector<Fund>> load_funds_from_conn(Db& db);
Result<std::vector<Account>> load_accounts_from_conn(Db& db);

// The same lists written straight into `w` as JSON arrays, row by row (for
// the sign-in answer): the same rows, order, texts and errors as the loaders.
Status write_funds_json(Db& db, JsonWriter& w);
Status write_accounts_json(Db& db, JsonWriter& w);

}  // namespace pennaroy
