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
#include "donations/loaders.h"
#include "payments/loaders.h"
#include "large_church.h"
#include "store/db.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace bench;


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
  // Where the load goes: each loader alone (best of the runs).
  std::vector<std::pair<const char*, double>> loaders;
  auto time_loader = [&](const char* name, auto load) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
      auto start = Clock::now();
      auto list = load(db);
      best = std::min(best, ms_since(start));
      if (!list) {
        std::cerr << name << ": " << list.error() << "\n";
        std::exit(1);
      }
    }
    loaders.emplace_back(name, best);
  };
  time_loader("donors", load_donors_from_conn);
  time_loader("donations", load_donations_from_conn);
  time_loader("expenses", load_expenses_from_conn);
  time_loader("internal transfers", load_internal_transfers_from_conn);
  time_loader("conference remittances", load_conference_remittances_from_conn);
  time_loader("remittance batches", load_conference_remittance_batches_from_conn);
  time_loader("weekly batches", load_weekly_batches_from_conn);
  db.close();

  fs::path script = dir / "floor.sql";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(kSnapshotFloorSql, f);
    std::fclose(f);
  }
  std::vector<double> floor_ms;
  std::size_t floor_bytes = 0;
  for (int i = 0; i <= runs; ++i) {
    SqliteFloorRun run = run_sqlite3_floor(db_path, script);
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
  std::printf("\nloaders alone (best of the runs, ms):");
  for (const auto& [name, ms] : loaders) std::printf(" %s %.1f;", name, ms);
  std::printf("\n");

  return 0;
}
