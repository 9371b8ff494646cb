#pragma once
#include <filesystem>

#include "shell/result.h"
#include "store/db.h"

namespace pennaroy {

// Writes every pending outbox event to the journal in the folder, in commit
// order, and marks each written.
Status flush_pending_audit_journal_events_to_dir(Db& db, const std::filesystem::path& journal_dir);

}  // namespace pennaroy
