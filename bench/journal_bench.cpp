// Journal benchmark: what a long audit journal costs.
//
// 1. One audited change (create_fund through the dispatcher: gate, lock,
//    checks, audited change, journal flush, reload, answer) on a journal of
//    1,000 lines, the floor, and on a journal of --lines lines (300,000 by
//    default), each the median of --changes changes. The first change after
//    start-up on the long journal is printed apart: it reads the file's event
//    keys once, unless the start's background read of them (also printed)
//    has ended first, as it has by the time a person has signed in.
// 2. The journal integrity check over the long journal beside `sha256sum`
//    over the same file, as throughput.
//
//   pennaroy-bench-journal [--lines N] [--changes N] [--keep DIR]
//
// Prints figures only; it checks nothing.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "audit/audit_log.h"
#include "audit/journal.h"
#include "base/file_io.h"
#include "base/uuid.h"
#include "host/dispatch.h"
#include "large_church.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace bench;

namespace {

// A configured church with one Admin, its journal, and a signed-in session.
struct Church {
  fs::path dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<BenchApp> app;
  std::string token;
  int next_fund = 0;

  Church(const fs::path& d, int journal_lines) : dir(d) {
    fs::create_directories(dir);
    const fs::path journal_dir = dir / ".audit-journal";
    bench::write_journal(journal_dir, journal_lines);
    auto opened = Db::open(dir / "brackwold.sqlite3");
    check(opened ? Status{} : fail(opened.error()), "open");
    check(init_database(*opened), "init_database");
    check(opened->exec("INSERT INTO church_profile (id, church_name, address, city, state, "
                       "zip_code, phone, email) VALUES (1, 'Grace Church', '1 Main St', "
                       "'Springfield', 'IL', '62701', '555-0100', 'office@example.org');"
                       "INSERT INTO users (full_name, username, password_hash, role) VALUES "
                       "('Ada Admin', 'ada', 'not-a-hash', 'Admin');"),
          "profile");
    state = std::make_unique<AppState>(std::move(*opened), journal_dir);
    auto t = open_session(state->sessions, "ada", "Admin");
    check(t ? Status{} : fail(t.error()), "session");
    token = *t;
    app = std::make_unique<BenchApp>(dir);
  }

  // One create_fund through the dispatcher, in milliseconds.
  double change() {
    CommandContext ctx{*state, *app, nullptr};
    const std::string name = "Fund " + std::to_string(++next_fund);
    const nlohmann::json args = {{"input", {{"name", name}, {"description", "Set apart"}}},
                                 {"sessionToken", token}};
    const auto start = Clock::now();
    auto answer = command_handler("create_fund", args, ctx);
    const double ms = ms_since(start);
    if (!answer || !answer->ok) {
      std::cerr << "create_fund: " << (answer ? answer->error : "not found") << "\n";
      std::exit(1);
    }
    return ms;
  }

  std::uint64_t journal_lines() {
    auto st = read_audit_journal_state(dir / ".audit-journal");
    return st ? st->sequence : 0;
  }
};

// Runs `cmd` in the shell; its whole time in milliseconds.
double timed_shell(const std::string& cmd) {
  const auto start = Clock::now();
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  while (std::fread(buf, 1, sizeof buf, pipe) > 0) {
  }
  const int rc = pclose(pipe);
  return rc == 0 ? ms_since(start) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path keep;
  int lines = 300'000;
  int changes = 30;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (a == "--lines" && i + 1 < argc) {
      lines = std::max(1000, std::atoi(argv[++i]));
    } else if (a == "--changes" && i + 1 < argc) {
      changes = std::max(3, std::atoi(argv[++i]));
    } else {
      std::cerr << "usage: pennaroy-bench-journal [--lines N] [--changes N] [--keep DIR]\n";
      return 2;
    }
  }
  BenchFolder folder(keep);
  fs::remove_all(folder.path() / "short");
  fs::remove_all(folder.path() / "long");

  auto start = Clock::now();
  Church short_church(folder.path() / "short", 1000);
  Church long_church(folder.path() / "long", lines);
  const fs::path long_file = folder.path() / "long" / ".audit-journal" / kJournalFileName;
  std::printf("journals written in %.0f ms: 1,000 lines and %d lines (%.1f MB)\n", ms_since(start),
              lines, static_cast<double>(fs::file_size(long_file)) / 1e6);

  // The first change of each reads its journal's keys once.
  const double first_short = short_church.change();
  const double first_long = long_church.change();
  // Then changes alternate between the two, so that both see the same load.
  std::vector<double> short_ms, long_ms;
  for (int i = 0; i < changes; ++i) {
    short_ms.push_back(short_church.change());
    long_ms.push_back(long_church.change());
  }
  const double floor_ms = median(short_ms);
  const double long_median = median(long_ms);
  std::printf("\none audited change (create_fund through the dispatcher; medians of %d, ms)\n",
              changes);
  std::printf("  at %7d journal lines (floor)  %8.2f\n", 1000, floor_ms);
  std::printf(
      "  at %7d journal lines          %8.2f  = %.2fx the floor (goal: the same within "
      "noise)\n",
      lines, long_median, long_median / floor_ms);
  std::printf(
      "  first change after start: %.2f ms at 1,000 lines, %.2f ms at %d lines (reads "
      "the file's event keys once)\n",
      first_short, first_long, lines);
  // What a start-up does: the keys are read in the background while the
  // person signs in. The file's times are moved so that the keys known so far
  // no longer count, as after a restart.
  ::utimensat(AT_FDCWD, long_file.c_str(), nullptr, 0);
  start = Clock::now();
  std::thread preload([&] {
    preload_journal_event_keys(long_church.state->journal, long_church.state->stop_background);
  });
  preload.join();
  const double preload_ms = ms_since(start);
  const double after_preload = long_church.change();
  std::printf(
      "  after a start whose background read of the keys (%.0f ms) ended while the person "
      "signed in: first change %.2f ms at %d lines\n",
      preload_ms, after_preload, lines);
  std::printf("  journal lines after the run: %llu and %llu\n",
              static_cast<unsigned long long>(short_church.journal_lines()),
              static_cast<unsigned long long>(long_church.journal_lines()));

  // The integrity check over the long journal, beside sha256sum.
  const double mb = static_cast<double>(fs::file_size(long_file)) / 1e6;
  std::vector<double> check_ms, sha_ms;
  bool valid = false;
  for (int i = 0; i < 3; ++i) {
    start = Clock::now();
    auto result = check_audit_journal_integrity(long_file.parent_path());
    check_ms.push_back(ms_since(start));
    check(result ? Status{} : fail(result.error()), "integrity check");
    valid = result->is_valid;
    sha_ms.push_back(timed_shell("sha256sum '" + long_file.string() + "'"));
  }
  const double check_median = median(check_ms), sha_median = median(sha_ms);
  std::printf("\njournal integrity check over %.1f MB (medians of 3, file in the page cache)\n",
              mb);
  std::printf("  integrity check      %8.1f ms  %7.1f MB/s  (journal %s)\n", check_median,
              mb / check_median * 1000, valid ? "valid" : "NOT valid");
  if (sha_median > 0) {
    std::printf("  sha256sum (floor)    %8.1f ms  %7.1f MB/s  (whole process)\n", sha_median,
                mb / sha_median * 1000);
    std::printf("  check / sha256sum throughput: %.2f (goal: at least 0.80)\n",
                sha_median / check_median);
  } else {
    std::printf("  sha256sum not available: no floor figure\n");
  }
  return 0;
}
