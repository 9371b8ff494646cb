// Runs one backup or restore command on a real data folder, started up the
// way the program starts, so that the tests can kill it at a named step and
// check what survives on disk.
//
//   backup_crash_driver <data folder> seed <count>          start up, add <count> donors
//   backup_crash_driver <data folder> recover               start up only
//   backup_crash_driver <data folder> local <destination>   folder backup
//   backup_crash_driver <data folder> encrypted <destination> <password>
//   backup_crash_driver <data folder> restore-local <backup folder>
//   backup_crash_driver <data folder> restore-encrypted <backup file> <password>
//
// "seed" also writes the church profile and an Admin (once), so a start-up
// that found no books would show first-run setup.
//
// It prints the command's answer on standard output and exits 0 on success,
// 1 on an error answer. PENNAROY_CRASH_AT=<point>:<n> kills it at a crash
// point of the audit, backup or restore code.
//
// PENNAROY_TEST_CLOCK=<secs> freezes its clock at that second, so that runs
// one after another back up in the same second. With the write-failing
// library preloaded (tests/shims/write_faults.c, its control folder in
// PENNAROY_TEST_WRITE_FAULTS), PENNAROY_TEST_FULL_DISK_FROM=<n> arms it right
// before the command: start-up writes freely, the command's writes fail from
// its n-th on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "base/clock.h"
#include "host/startup.h"

namespace {

using namespace pennaroy;

class DriverApp : public AppHandle {
 public:
  explicit DriverApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Result<std::filesystem::path> app_data_dir() const override { return dir_; }
  void exit(int) override {}

 private:
  std::filesystem::path dir_;
};

Status add_donor(AppState& state, const std::string& name) {
  PR_ASSIGN(auto db, state.db.lock());
  return commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt st, conn.prepare("INSERT INTO donors (name) VALUES (?1)"));
        PR_TRY(st.bind_all(name));
        PR_TRY(st.run());
        return write_audit_row(conn, {.action = "create",
                                      .entity_type = "donor",
                                      .entity_id = conn.last_insert_rowid(),
                                      .summary = "Donor created: " + name,
                                      .after_json = audit_image({{"name", name}})});
      });
}

// The library reads the number from "arm" at the first write after that
// file appears; it is written under another name and renamed, so it never
// reads a half-written one (and this write itself is not counted).
void arm_full_disk() {
  const char* from = std::getenv("PENNAROY_TEST_FULL_DISK_FROM");
  const char* control = std::getenv("PENNAROY_TEST_WRITE_FAULTS");
  if (from == nullptr || control == nullptr) return;
  const std::filesystem::path dir = control;
  { std::ofstream(dir / "arm.next") << from << '\n'; }
  std::filesystem::rename(dir / "arm.next", dir / "arm");
}

int answer(const Result<std::string>& r) {
  if (!r) {
    std::fprintf(stdout, "error: %s\n", r.error().c_str());
    return 1;
  }
  std::fprintf(stdout, "%s\n", r->c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> <mode> [args]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const char* clock = std::getenv("PENNAROY_TEST_CLOCK")) {
    const std::int64_t seconds = std::stoll(clock);
    set_clock_source_for_testing([seconds] { return seconds; });
  }
  std::filesystem::path data = args[0];
  auto state = setup_app_state(data);
  if (!state) {
    std::fprintf(stdout, "start-up failed: %s\n", state.error().c_str());
    return 3;
  }
  DriverApp app(data);
  auto token = open_session((*state)->sessions, "admin", "Admin");
  if (!token) return 2;
  const std::string& mode = args[1];
  if (mode == "recover") return 0;
  if (mode == "seed" && args.size() == 3) {
    {
      auto db = (*state)->db.lock();
      if (!db ||
          !(*db)->exec("INSERT OR IGNORE INTO church_profile (id, church_name, address, "
                       "city, state, zip_code) VALUES (1, 'Brackwold Chapel', '1 Lane', "
                       "'Brackwold', 'OR', '97000'); INSERT INTO users (full_name, username, "
                       "password_hash, role) SELECT 'Ada', 'ada', 'x', 'Admin' WHERE NOT "
                       "EXISTS (SELECT 1 FROM users)")) {
        return 1;
      }
    }
    long count = std::stol(args[2]);
    for (long i = 0; i < count; ++i) {
      if (auto st = add_donor(**state, "Donor " + std::to_string(i)); !st) return 1;
    }
    return 0;
  }
  arm_full_disk();
  if (mode == "local" && args.size() == 3) {
    return answer(create_local_backup(args[2], *token, app, **state));
  }
  if (mode == "encrypted" && args.size() == 4) {
    return answer(create_encrypted_backup(args[2], args[3], *token, app, **state));
  }
  if (mode == "restore-local" && args.size() == 3) {
    return answer(restore_local_backup(args[2], *token, app, **state));
  }
  if (mode == "restore-encrypted" && args.size() == 4) {
    return answer(restore_encrypted_backup(args[2], args[3], *token, app, **state));
  }
  return 2;
}
