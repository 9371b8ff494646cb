#pragma once
// One named savepoint around a group of writes that must land together.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// The answer of a change made while a transaction left open by an earlier
// failure cannot be closed: inside it, the change would commit nothing and
// be lost at the next start.
inline constexpr const char* kTransactionLeftOpenText =
    "Changes cannot be saved now: an earlier save could not be closed on the database. Make "
    "room on the disk and save again; if this goes on, restart Pennaroy.";
// The answer of a group of writes whose commit left the connection inside a
// transaction all the same.
inline constexpr const char* kChangeNotCommittedText =
    "The change was not saved: the database did not commit it.";

// Takes everything since SAVEPOINT `id` back and releases it. When the
// savepoint was the outermost one, its release is a commit, and a commit can
// fail (a full disk, a lock held by another program) with the transaction
// still open: every later savepoint would nest inside it and its release
// would commit nothing. So the whole transaction is then rolled back; it
// holds nothing but this savepoint's writes. Errors are not answered: they
// would hide the failure that led here.
void undo_savepoint(Db& db, const std::string& id, bool outermost);

// A change starts outside any transaction. One found open was left by a
// clean-up that could not close it, and holds nothing that was answered as
// saved (a save is answered only once committed): it is rolled back. When it
// cannot be, the change is refused with kTransactionLeftOpenText rather than
// made where it would commit nothing.
Status close_abandoned_transaction(Db& db);

// Runs `body` (no arguments, answering a Result or Status) inside SAVEPOINT
// `name`. When the body succeeds the savepoint is released; when the body
// fails, the release fails or the body throws, everything since the
// savepoint is rolled back and the savepoint released (undo_savepoint), and
// the failure is the answer. Opened outside any transaction, the savepoint
// answers success only once its release has committed: the connection is
// back in autocommit mode. `name` is a fixed identifier, never outside text.
template <class Body>
auto with_savepoint(Db& db, std::string_view name, Body&& body) -> std::invoke_result_t<Body&> {
  const std::string id(name);
  const bool outermost = !db.in_transaction();
  PR_TRY(db.exec("SAVEPOINT " + id));
  struct Rollback {
    Db& db;
    const std::string& id;
    bool outermost;
    bool released = false;
    ~Rollback() {
      if (!released) undo_savepoint(db, id, outermost);
    }
  } rollback{db, id, outermost};
  auto result = body();
  if (!result) return result;
  PR_TRY(db.exec("RELEASE SAVEPOINT " + id));
  if (outermost && db.in_transaction()) return fail(kChangeNotCommittedText);
  rollback.released = true;
  return result;
}

// Runs `body` (taking no arguments, answering a Status) inside a plain
// BEGIN DEFERRED ... COMMIT. For the changes whose procedure is a
// transaction of their own rather than the audited savepoint (the
// remittance batches, which write several rows and their audit row
// themselves); outside an open transaction the two protect alike. Every way
// out before the COMMIT (an early error, an exception) rolls back, and so
// does a failed COMMIT, which would otherwise leave the transaction open;
// success is answered only once the connection is back in autocommit mode.
template <class Body>
Status with_transaction(Db& db, Body&& body) {
  PR_TRY(db.exec("BEGIN DEFERRED"));
  struct Rollback {
    Db& db;
    bool open = true;
    ~Rollback() {
      if (open) (void)db.exec("ROLLBACK");
    }
  } rollback{db};
  PR_TRY(body());
  PR_TRY(db.exec("COMMIT"));
  if (db.in_transaction()) return fail(kChangeNotCommittedText);
  rollback.open = false;
  return {};
}

}  // namespace pennaroy
