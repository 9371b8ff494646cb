#pragma once
// Loaders of the stored lists. Each reads a whole table in display order on
// the open connection (the caller holds AppDb) and answers the complete list
// or the error text of the first failure; never a partial list.
#include <vector>

#include "base/json_write.h"
#include "base/result.h"
#include "payments/records.h"
#include "store/db.h"

namespace pennaroy {

// Movements (posted rows only, newest first).
Result<std::vector<Expense>> load_expenses_from_conn(Db& db);
Result<std::vector<InternalTransfer>> load_internal_transfers_from_conn(Db& db);
Result<std::vector<ConferenceRemittance>> load_conference_remittances_from_conn(Db& db);
Result<std::vector<ConferenceRemittanceBatch>> load_conference_remittance_batches_from_conn(Db& db);

// The movement lists written straight into `w` as JSON arrays, row by row from
// the same statements: the same rows, order, texts and errors as the loaders
// above, without holding the list as records (for the sign-in answer).
Status write_expenses_json(Db& db, JsonWriter& w);
Status write_internal_transfers_json(Db& db, JsonWriter& w);
Status write_conference_remittances_json(Db& db, JsonWriter& w);
// About one batch a month, a few hundred after decades: each needs a second
// statement for its lines, so they are read whole and then written.
Status write_conference_remittance_batches_json(Db& db, JsonWriter& w);

}  // namespace pennaroy
