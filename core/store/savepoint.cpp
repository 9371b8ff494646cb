#include "store/savepoint.h"

namespace pennaroy {

void undo_savepoint(Db& db, const std::string& id, bool outermost) {
  // The batch stops at its first failing statement.
  (void)db.exec("ROLLBACK TO SAVEPOINT " + id + "; RELEASE SAVEPOINT " + id + ";");
  if (outermost && db.in_transaction()) (void)db.exec("ROLLBACK");
}

Status close_abandoned_transaction(Db& db) {
  if (!db.in_transaction()) return {};
  (void)db.exec("ROLLBACK");
  if (db.in_transaction()) return fail(kTransactionLeftOpenText);
  return {};
}

}  // namespace pennaroy
