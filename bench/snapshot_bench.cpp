// Sign-in snapshot benchmark: builds the database of a large church after
// twenty years of use and prints, for the snapshot a sign-in assembles, the
// rows read, the answer's size and the time to load and to serialise it,
// next to the same rows read and printed as JSON by the sqlite3 shell.
//
//   pennaroy-bench-snapshot [--keep DIR] [--runs N]
//
// Prints figures only; it checks nothing.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "admin/snapshot.h"
#include "large_church.h"
#include "store/db.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace bench;

namespace {

// The same rows as the snapshot (remittance lines in one query), as the
// sqlite3 shell prints them with -json.
constexpr const char* kFloorSql = R"SQL(
SELECT church_name, address, city, state, zip_code, phone, email, default_language, COALESCE(date_format, 'Auto'), COALESCE(logo_path, '') FROM church_profile WHERE id = 1;
SELECT full_name, username, role FROM users WHERE username = 'ada' AND is_active = 1;
SELECT donors.id, donors.name, donors.email, donors.phone, donors.preferred_language, COALESCE(SUM(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 END), 0) AS year_total_cents, CASE WHEN donors.is_active = 1 THEN 'Active' ELSE 'Inactive' END AS status FROM donors LEFT JOIN donations ON donations.donor_id = donors.id GROUP BY donors.id ORDER BY donors.name COLLATE NOCASE;
SELECT donations.id, donations.donation_date, donations.donor_id, donations.weekly_batch_id, donors.name, donations.fund, donations.fund_id, donations.account, donations.account_id, donations.amount_cents, donations.reference FROM donations INNER JOIN donors ON donors.id = donations.donor_id WHERE donations.status = 'posted' ORDER BY donations.donation_date DESC, donations.id DESC;
SELECT id, expense_date, payee, fund, fund_id, account, account_id, amount_cents, category, reference, notes FROM expenses WHERE status = 'posted' ORDER BY expense_date DESC, id DESC;
SELECT id, transfer_date, from_fund, from_fund_id, to_fund, to_fund_id, from_account, from_account_id, to_account, to_account_id, amount_cents, reference, notes FROM internal_transfers WHERE status = 'posted' ORDER BY transfer_date DESC, id DESC;
SELECT id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, reference, notes, status FROM conference_remittances WHERE status = 'posted' ORDER BY remittance_date DESC, id DESC;
SELECT id, remittance_date, account, account_id, total_cents, recipient, reference, notes, status FROM conference_remittance_batches WHERE status = 'posted' ORDER BY remittance_date DESC, id DESC;
SELECT batch_id, id, remittance_date, fund, fund_id, account, account_id, amount_cents, recipient, reference, notes, status FROM conference_remittances WHERE status = 'posted' AND batch_id IS NOT NULL ORDER BY batch_id, id;
SELECT id, name, description, is_default, fund_scope, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END FROM funds ORDER BY name COLLATE NOCASE;
SELECT id, name, account_type, opening_balance_cents, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END, description FROM accounts ORDER BY name COLLATE NOCASE;
SELECT weekly_donation_batches.id, weekly_donation_batches.title, weekly_donation_batches.week_start_date, weekly_donation_batches.week_end_date, weekly_donation_batches.deposit_date, weekly_donation_batches.status, weekly_donation_batches.notes, COALESCE(weekly_donation_batches.counted_total_cents, 0) AS counted_total_cents, COALESCE(weekly_donation_batches.closed_at, '') AS closed_at, COALESCE(weekly_donation_batches.close_notes, '') AS close_notes, COALESCE(SUM(CASE WHEN donations.status = 'posted' THEN donations.amount_cents ELSE 0 END), 0) AS total_cents FROM weekly_donation_batches LEFT JOIN donations ON donations.weekly_batch_id = weekly_donation_batches.id GROUP BY weekly_donation_batches.id ORDER BY weekly_donation_batches.week_start_date DESC, weekly_donation_batches.id DESC;
SELECT id, name, description, CASE WHEN is_active = 1 THEN 'Active' ELSE 'Inactive' END FROM departments ORDER BY name COLLATE NOCASE;
)SQL";

struct FloorRun {
  double ms = 0;
  std::size_t bytes = 0;
};

FloorRun run_sqlite3_floor(const fs::path& db_path, const fs::path& script) {
  std::string cmd = "sqlite3 -json '" + db_path.string() + "' < '" + script.string() + "'";
  auto start = Clock::now();
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return {};
  std::array<char, 1 << 16> buf;
  std::size_t bytes = 0;
  for (;;) {
    std::size_t n = fread(buf.data(), 1, buf.size(), pipe);
    if (n == 0) break;
    bytes += n;
  }
  int rc = pclose(pipe);
  FloorRun run{ms_since(start), bytes};
  if (rc != 0) {
    std::cerr << "sqlite3 shell failed (status " << rc << ")\n";
    run.bytes = 0;
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path keep;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc) keep = argv[++i];
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::cerr << "usage: pennaroy-bench-snapshot [--keep DIR] [--runs N]\n";
      return 2;
    }
  }
  BenchFolder folder(keep);
  const fs::path& dir = folder.path();
  fs::path db_path = dir / "brackwold.sqlite3";
  fs::remove(db_path);

  auto opened = Db::open(db_path);
  if (!opened) {
    std::cerr << opened.error() << "\n";
    return 1;
  }
  Db db = std::move(*opened);
  check(init_database(db), "init_database");
  auto build_start = Clock::now();
  build_large_church(db);
  double build_ms = ms_since(build_start);
  std::cout << "database: " << db_path.string() << " (" << fs::file_size(db_path) / 1024
            << " KiB, built in " << static_cast<long>(build_ms) << " ms)\n";

  std::vector<double> load_ms, write_ms;
  std::size_t answer_bytes = 0;
  std::size_t rows = 0;
  std::string answer;
  for (int i = 0; i <= runs; ++i) {  // the first run warms the page cache
    auto start = Clock::now();
    auto snap = load_snapshot(db, "ada", "00000000-0000-4000-8000-000000000000");
    double loaded = ms_since(start);
    if (!snap) {
      std::cerr << "load_snapshot: " << snap.error() << "\n";
      return 1;
    }
    start = Clock::now();
    answer.clear();
    JsonWriter w(answer);
    snap->write_json(w);
    double written = ms_since(start);
    if (i == 0) continue;
    load_ms.push_back(loaded);
    write_ms.push_back(written);
    answer_bytes = answer.size();
    std::size_t lines = 0;
    for (const auto& b : snap->conference_remittance_batches) lines += b.lines.size();
    rows = 2 + snap->donors.size() + snap->donations.size() + snap->expenses.size() +
           snap->internal_transfers.size() + snap->conference_remittances.size() +
           snap->conference_remittance_batches.size() + lines + snap->funds.size() +
           snap->accounts.size() + snap->weekly_batches.size() + snap->departments.size();
    if (i == 1) {
      std::cout << "snapshot rows: donors " << snap->donors.size() << ", donations "
                << snap->donations.size() << ", expenses " << snap->expenses.size()
                << ", transfers " << snap->internal_transfers.size() << ", remittances "
                << snap->conference_remittances.size() << ", remittance batches "
                << snap->conference_remittance_batches.size() << " (" << lines
                << " lines), funds " << snap->funds.size() << ", accounts "
                << snap->accounts.size() << ", weekly batches " << snap->weekly_batches.size()
                << ", departments " << snap->departments.size() << "\n";
    }
  }
  db.close();

  fs::path script = dir / "floor.sql";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(kFloorSql, f);
    std::fclose(f);
  }
  std::vector<double> floor_ms;
  std::size_t floor_bytes = 0;
  for (int i = 0; i <= runs; ++i) {
    FloorRun run = run_sqlite3_floor(db_path, script);
    if (run.bytes == 0) break;
    if (i == 0) continue;
    floor_ms.push_back(run.ms);
    floor_bytes = run.bytes;
  }

  double load = median(load_ms), write = median(write_ms);
  std::printf("\n%-34s %10s %14s %12s\n", "", "rows", "bytes", "ms (median)");
  std::printf("%-34s %10zu %14zu %12.1f  (load %.1f + serialise %.1f; best %.1f)\n",
              "snapshot (load_snapshot + JSON)", rows, answer_bytes, load + write, load, write,
              *std::min_element(load_ms.begin(), load_ms.end()) +
                  *std::min_element(write_ms.begin(), write_ms.end()));
  if (!floor_ms.empty()) {
    double floor = median(floor_ms);
    std::printf("%-34s %10zu %14zu %12.1f  (whole process; best %.1f)\n", "sqlite3 -json (floor)",
                rows, floor_bytes, floor, *std::min_element(floor_ms.begin(), floor_ms.end()));
    std::printf("\nsnapshot / floor: %.2fx\n", (load + write) / floor);
  } else {
    std::printf("sqlite3 shell not available: no floor figure\n");
  }
  std::printf("runs: %d after one warm-up run\n", runs);

  return 0;
}
