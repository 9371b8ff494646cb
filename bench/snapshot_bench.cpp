// Sign-in snapshot benchmark: builds the database of a large church after
// twenty years of use and prints, for the snapshot a sign-in answers, the rows
// read, the answer's size and the time to write it as JSON text, next to the
// same rows read and printed as JSON by the sqlite3 shell.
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

#include <nlohmann/json.hpp>

#include "admin/snapshot.h"
#include "base/json_write.h"
#include "donations/loaders.h"
#include "host/dispatch.h"
#include "large_church.h"
#include "payments/loaders.h"
#include "store/db.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace bench;

// Runs the whole benchmark in a fixed order: parse flags, build the database, time the snapshot
// answer, time each list alone, then time the sqlite3 shell on the same file and print the table.
int main(int argc, char** argv) {
  fs::path keep;
  int runs = 5;
  // Any flag other than the two known ones, or either flag given last without its value, prints
  // the usage line and exits with status 2.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::cerr << "usage: pennaroy-bench-snapshot [--keep DIR] [--runs N]\n";
      return 2;
    }
  }
  BenchFolder folder(keep);
  const fs::path& dir = folder.path();
  fs::path db_path = dir / "brackwold.sqlite3";
  // The database file name is fixed, so a file left in a kept folder by an earlier run is removed
  // and the build starts from an empty file.
  fs::remove(db_path);

  auto opened = Db::open(db_path);
  if (!opened) {
    std::cerr << opened.error() << "\n";
    return 1;
  }
  Db db = std::move(*opened);
  // The command table and the schema are set up before any rows are written; check is handed a
  // label naming what it checks.
  check(build_command_table(), "the subsystem registry");
  check(init_database(db), "init_database");
  auto build_start = Clock::now();
  build_large_church(db);
  double build_ms = ms_since(build_start);
  // Integer division rounds the size down: a 1536-byte file prints as 1 KiB.
  std::cout << "database: " << db_path.string() << " (" << fs::file_size(db_path) / 1024
            << " KiB, built in " << static_cast<long>(build_ms) << " ms)\n";

  std::vector<double> answer_ms;
  std::size_t answer_bytes = 0;
  std::size_t rows = 0;
  // The loop makes runs + 1 calls; with runs = 5 it makes six, discards the first and keeps five
  // timings.
  for (int i = 0; i <= runs; ++i) {  // the first run warms the page cache
    auto start = Clock::now();
    // Every run asks with the same two fixed arguments, so every run reads the same rows.
    auto answer = snapshot_json_text(db, "ada", "00000000-0000-4000-8000-000000000000");
    double ms = ms_since(start);
    // A failing answer ends the benchmark with status 1, even on the warm-up run.
    if (!answer) {
      std::cerr << "snapshot_json_text: " << answer.error() << "\n";
      return 1;
    }
    if (i == 0) continue;
    answer_ms.push_back(ms);
    // Overwritten on every kept run, so the size printed is the last run's.
    answer_bytes = answer->size();
    // The answer is parsed and its rows counted only once, on the first kept run, after the timing
    // has stopped.
    if (i == 1) {
      // The rows the answer holds, read back from its text (outside the timing).
      auto snap = nlohmann::json::parse(*answer);
      std::size_t lines = 0;
      for (const auto& b : snap["conferenceRemittanceBatches"]) lines += b["lines"].size();
      // The count starts at 2 plus the lines inside every remittance batch; the length of each
      // named list is then added to it.
      rows = 2 + lines;
      std::cout << "snapshot rows:";
      for (const char* key :
           {"donors", "donations", "expenses", "internalTransfers", "conferenceRemittances",
            "conferenceRemittanceBatches", "funds", "accounts", "weeklyBatches", "departments"}) {
        // A key missing from the answer is inserted as null by the non-const operator[], and null
        // has size 0, so that list counts as 0 rows.
        rows += snap[key].size();
        std::cout << " " << key << " " << snap[key].size() << ",";
      }
      std::cout << " remittance batch lines " << lines << "\n";
    }
  }
  // Where the time goes: each list written alone (best of the runs).
  std::vector<std::pair<const char*, double>> lists;
  // The lambda cannot return from main, so a failing writer ends the process with exit(1); unlike
  // the snapshot loop, it has no warm-up run.
  auto time_list = [&](const char* name, Status (*write)(Db&, JsonWriter&)) {
    // Starts far above any real time, so the first measured run always replaces it.
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
      std::string text;
      // Each run writes into a new, empty string, so no run appends to an earlier run's text.
      JsonWriter w(text);
      auto start = Clock::now();
      auto written = write(db, w);
      best = std::min(best, ms_since(start));
      if (!written) {
        std::cerr << name << ": " << written.error() << "\n";
        std::exit(1);
      }
    }
    lists.emplace_back(name, best);
  };
  time_list("donors", write_donors_json);
  time_list("donations", write_donations_json);
  time_list("expenses", write_expenses_json);
  time_list("internal transfers", write_internal_transfers_json);
  time_list("conference remittances", write_conference_remittances_json);
  time_list("weekly batches", write_weekly_batches_json);
  // This process's connection is closed before the sqlite3 shell opens the same file.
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
    // A run that printed no bytes ends the floor loop; when that happens on the warm-up run,
    // floor_ms stays empty and the report says the shell is not available.
    if (run.bytes == 0) break;
    // The shell's first run is discarded as a warm-up, as the snapshot's first run is.
    if (i == 0) continue;
    floor_ms.push_back(run.ms);
    floor_bytes = run.bytes;
  }

  // answer_ms is never empty here, because runs is at least 1, so dereferencing min_element on the
  // next line is sound.
  double answer_time = median(answer_ms);
  std::printf("\n%-34s %10s %14s %12s\n", "", "rows", "bytes", "ms (median)");
  std::printf("%-34s %10zu %14zu %12.1f  (best %.1f)\n", "snapshot (snapshot_json_text)", rows,
              answer_bytes, answer_time, *std::min_element(answer_ms.begin(), answer_ms.end()));
  if (!floor_ms.empty()) {
    double floor = median(floor_ms);
    // The rows column repeats the count read from the snapshot answer, since both read the same
    // rows.
    std::printf("%-34s %10zu %14zu %12.1f  (whole process; best %.1f)\n", "sqlite3 -json (floor)",
                rows, floor_bytes, floor, *std::min_element(floor_ms.begin(), floor_ms.end()));
    // Ratio of the two medians: 12.0 ms against 4.0 ms prints 3.00x.
    std::printf("\nsnapshot / floor: %.2fx\n", answer_time / floor);
  } else {
    std::printf("sqlite3 shell not available: no floor figure\n");
  }
  std::printf("runs: %d after one warm-up run\n", runs);
  std::printf("\nlists written alone (best of the runs, ms):");
  for (const auto& [name, ms] : lists) std::printf(" %s %.1f;", name, ms);
  std::printf("\n");

  return 0;
}
