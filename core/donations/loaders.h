#pragma once
// Loaders of the stored lists. Each reads a whole table in display order on
// the open connection (the caller holds AppDb) and answers the complete list
// or the error text of the first failure; never a partial list.
#include <vector>

#include "base/json_write.h"
#include "base/result.h"
#include "donations/records.h"
#include "store/db.h"

namespace pennaroy {

// Donors (inactive rows included), by name.
Result<std::vector<Donor>> load_donors_from_conn(Db& db);
// Posted donations, newest first; weekly batches of any status.
Result<std::vector<Donation>> load_donations_from_conn(Db& db);
Result<std::vector<WeeklyBatch>> load_weekly_batches_from_conn(Db& db);

// The same lists written straight into `w` as JSON arrays, row by row from
// the same statements: the same rows, order, texts and errors as the loaders
// above, without holding the list as records (for the sign-in answer).
Status write_donors_json(Db& db, JsonWriter& w);
Status write_donations_json(Db& db, JsonWriter& w);
Status write_weekly_batches_json(Db& db, JsonWriter& w);

}  // namespace pennaroy
