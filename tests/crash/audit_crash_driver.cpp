// Runs audited changes in a loop on a real data folder, the way the program
// does, so that the tests can kill it at any step and check what survives.
//
//   audit_crash_driver <data folder> run <count> [<pad>]
//                                                  start up, then make <count> changes
//                                                  (labels padded by <pad> bytes: large lines)
//   audit_crash_driver <data folder> recover       start up (flushing pending events) only
//
// PENNAROY_CRASH_AT=<point>:<n> kills the process with SIGKILL the n-th time
// it reaches the named crash point of the audit code.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "audit/mutation.h"
#include "host/startup.h"

namespace {

using namespace pennaroy;

std::string item_image(const std::string& label, std::int64_t version) {
  return audit_image({{"label", label}, {"version", version}});
}

// One audited change: a new item, or (every third change) a new version of
// the newest item, with before and after images.
Status make_change(AppState& state, long serial, std::size_t pad) {
  PR_ASSIGN(auto db, state.db.lock());
  std::int64_t newest = 0;
  std::string old_label;
  std::int64_t old_version = 0;
  {
    PR_ASSIGN(Stmt st, db->prepare("SELECT id, label, version FROM crash_items ORDER BY id DESC "
                                   "LIMIT 1"));
    PR_ASSIGN(bool has, st.step());
    if (has) {
      PR_ASSIGN(newest, st.col_i64(0));
      PR_ASSIGN(old_label, st.col_text(1));
      PR_ASSIGN(old_version, st.col_i64(2));
    }
  }
  const std::string label = "Ofrenda ñ \"" + std::to_string(::getpid()) + "\" \\ \t\x01 #" +
                            std::to_string(serial) + std::string(pad, 'x');
  if (newest != 0 && serial % 3 == 2) {
    return commit_recoverable_audit_mutation(
        *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
          PR_ASSIGN(Stmt st, conn.prepare("UPDATE crash_items SET label = ?1, version = ?2 "
                                          "WHERE id = ?3"));
          PR_TRY(st.bind_all(label, old_version + 1, newest));
          PR_TRY(st.run());
          return write_audit_row(conn, {.action = "update",
                                        .entity_type = "crash_item",
                                        .entity_id = newest,
                                        .summary = "Crash item updated: " + label,
                                        .before_json = item_image(old_label, old_version),
                                        .after_json = item_image(label, old_version + 1)});
        });
  }
  return commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt st, conn.prepare("INSERT INTO crash_items (label, version) VALUES (?1, 1)"));
        PR_TRY(st.bind_all(label));
        PR_TRY(st.run());
        std::int64_t id = conn.last_insert_rowid();
        return write_audit_row(conn, {.action = "create",
                                      .entity_type = "crash_item",
                                      .entity_id = id,
                                      .summary = "Crash item created: " + label,
                                      .after_json = item_image(label, 1)});
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> run <count> [<pad>] | recover\n", argv[0]);
    return 2;
  }
  auto state = setup_app_state(argv[1]);
  if (!state) {
    std::fprintf(stderr, "start-up failed: %s\n", state.error().c_str());
    return 1;
  }
  std::string mode = argv[2];
  if (mode == "recover") return 0;
  if (mode != "run" || argc < 4) return 2;
  {
    auto db = (*state)->db.lock();
    if (!db || !(*db)->exec("CREATE TABLE IF NOT EXISTS crash_items (id INTEGER PRIMARY KEY, "
                            "label TEXT NOT NULL, version INTEGER NOT NULL)")) {
      std::fprintf(stderr, "cannot create the item table\n");
      return 1;
    }
  }
  long count = std::strtol(argv[3], nullptr, 10);
  std::size_t pad = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 0;
  for (long i = 0; i < count; ++i) {
    if (auto st = make_change(**state, i, pad); !st) {
      std::fprintf(stderr, "change %ld failed: %s\n", i, st.error().c_str());
      return 1;
    }
  }
  return 0;
}
