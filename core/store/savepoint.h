#pragma once
// One named savepoint around a group of writes that must land together.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Runs `body` (no arguments, answering a Result or Status) inside SAVEPOINT
// `name`. When the body succeeds the savepoint is released; when the body
// fails, the release fails or the body throws, everything since the
// savepoint is rolled back and the savepoint released, and the failure is
// the answer (errors of the rollback itself are ignored: they would hide
// the cause). `name` is a fixed identifier, never outside text.
template <class Body>
auto with_savepoint(Db& db, std::string_view name, Body&& body) -> std::invoke_result_t<Body&> {
  const std::string id(name);
  PR_TRY(db.exec("SAVEPOINT " + id));
  struct Rollback {
    Db& db;
    const std::string& id;
    bool released = false;
    ~Rollback() {
      if (!released)
        (void)db.exec("ROLLBACK TO SAVEPOINT " + id + "; RELEASE SAVEPOINT " + id + ";");
    }
  } rollback{db, id};
  auto result = body();
  if (!result) return result;
  PR_TRY(db.exec("RELEASE SAVEPOINT " + id));
  rollback.released = true;
  return result;
}

// Runs `body` (taking no arguments, answering a Status) inside a plain
// BEGIN DEFERRED ... COMMIT. For the changes whose procedure is a
// transaction of their own rather than the audited savepoint (the
// remittance batches, which write several rows and their audit row
// themselves); outside an open transaction the two protect alike. Every way
// out before the COMMIT (an early error, an exception) rolls back, and so
// does a failed COMMIT, which would otherwise leave the transaction open.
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
  rollback.open = false;
  return {};
}

}  // namespace pennaroy
