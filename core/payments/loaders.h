#pragma once
// Loaders of the stored lists. Each reads a whole table in display order on
// the open connection (the caller holds AppDb) and answers the complete list
// or the error text of the first failure; never a partial list.
#include <vector>

#include "base/result.h"
#include "payments/records.h"
#include "store/db.h"

namespace pennaroy {

// Movements (posted rows only, newest first).
Result<std::vector<Expense>> load_expenses_from_conn(Db& db);
Result<std::vector<InternalTransfer>> load_internal_transfers_from_conn(Db& db);
Result<std::vector<ConferenceRemittance>> load_conference_remittances_from_conn(Db& db);
Result<std::vector<ConferenceRemittanceBatch>> load_conference_remittance_batches_from_conn(
    Db& db);

}  // namespace pennaroy
