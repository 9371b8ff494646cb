#include "audit/journal.h"

namespace pennaroy {

Status flush_pending_audit_journal_events_to_dir(Db& db, const std::filesystem::path& journal_dir) {
  (void)db;
  (void)journal_dir;
  return {};
}

}  // namespace pennaroy
