#pragma once
// Loaders of the stored lists. Each reads a whole table in display order on
// the open connection (the caller holds AppDb) and answers the complete list
// or the error text of the first failure; never a partial list.
#include <vector>

#include "shell/result.h"
#include "store/db.h"
#include "store/records.h"

namespace pennaroy {

// Master records (inactive rows included).
Result<std::vector<Fund>> load_funds_from_conn(Db& db);
Result<std::vector<Account>> load_accounts_from_conn(Db& db);
Result<std::vector<Department>> load_departments_from_conn(Db& db);
Result<std::vector<Donor>> load_donors_from_conn(Db& db);
Result<std::vector<UserAccount>> load_users_from_conn(Db& db);
// The one profile row; "Query returned no rows" before first-run setup.
Result<ChurchProfile> load_church_profile(Db& db);

// Movements (posted rows only, newest first; weekly batches of any status).
Result<std::vector<Expense>> load_expenses_from_conn(Db& db);
Result<std::vector<Donation>> load_donations_from_conn(Db& db);
Result<std::vector<WeeklyBatch>> load_weekly_batches_from_conn(Db& db);
Result<std::vector<InternalTransfer>> load_internal_transfers_from_conn(Db& db);
Result<std::vector<ConferenceRemittance>> load_conference_remittances_from_conn(Db& db);
Result<std::vector<ConferenceRemittanceBatch>> load_conference_remittance_batches_from_conn(
    Db& db);

}  // namespace pennaroy
