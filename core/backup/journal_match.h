#pragma once
// Whether a backup's audit journal belongs with the backup's database, so
// that a restore never installs the books of one backup beside the journal
// of another.
#include <filesystem>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// The refusal: this prefix, the reason (see below), then ").".
inline constexpr const char* kJournalNotMatchingPrefix =
    "This backup cannot be restored: its audit journal does not belong with its database (";

// Checks the journal folder `journal_dir` against the database `db` (its
// layout current) before anything of this restore is written to either:
// - every journal line that records an event names one the database holds:
//   a line with an event key, an outbox row of that key; a line without one
//   (a restore's own line), a restore audit row with its summary and image;
// - the journal has no more lines than the database has audit rows;
// - every event the database marks as written to the journal after the
//   journal's first one is in the journal (a journal older than its
//   database lacks them). Events before it may be missing: a journal begins
//   again at a restore of a backup that carried none.
// Lines that are not journal JSON record no event and are left to the
// journal's own checks. A journal folder without a journal file belongs
// with any database.
Status check_journal_matches_database(Db& db, const std::filesystem::path& journal_dir);

}  // namespace pennaroy
