#pragma once
// The database of a large church after twenty years of use, shared by the
// benchmarks: 300 donors, 250,000 donations in 1,040 weekly batches (the
// last two open), 30,000 expenses, 5,000 transfers and 3,000 remittances in
// 240 remittance batches, with a profile and one Admin ("ada").
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "access/state.h"
#include "base/result.h"
#include "store/db.h"

namespace bench {

inline constexpr int kYears = 20;
inline constexpr int kDonors = 300;
inline constexpr int kDonations = 250'000;
inline constexpr int kExpenses = 30'000;
inline constexpr int kTransfers = 5'000;
inline constexpr int kRemittances = 3'000;
inline constexpr int kWeeklyBatches = 52 * kYears;  // 1,040
inline constexpr int kRemittanceBatches = 12 * kYears;

inline constexpr std::int64_t kFirstSunday = 12785;  // 2005-01-02

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start);
double median(std::vector<double> v);

// Ends the program with the failure's text when `st` failed.
void check(const pennaroy::Status& st, const char* what);

// Days since 1970-01-01 to a YYYY-MM-DD text (proleptic Gregorian).
std::string date_text(std::int64_t days);

// The benchmark's folder: `keep` when given (created if missing), else a
// fresh temporary folder, removed with its contents when this object goes.
class BenchFolder {
 public:
  explicit BenchFolder(const std::filesystem::path& keep);
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool temporary_ = false;
};

// The application handle of a benchmark: its data folder, and no exit.
class BenchApp : public pennaroy::AppHandle {
 public:
  explicit BenchApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
  pennaroy::Result<std::filesystem::path> app_data_dir() const override { return dir_; }
  void exit(int) override {}

 private:
  std::filesystem::path dir_;
};

// Fills a freshly migrated database (one transaction, fixed random seed).
// `scale` multiplies the donations (and nothing else).
void build_large_church(pennaroy::Db& db, int scale = 1);

// The rows of a sign-in's snapshot (remittance lines in one query), for the
// sqlite3 shell to print with -json: the floor of reading them.
extern const char* const kSnapshotFloorSql;

struct SqliteFloorRun {
  double ms = 0;
  std::size_t bytes = 0;  // 0 when the shell failed
};
// Runs `sqlite3 -json DB < SCRIPT`; its whole time and the bytes it printed.
SqliteFloorRun run_sqlite3_floor(const std::filesystem::path& db_path,
                                 const std::filesystem::path& script);

// A journal of `lines` sound entries (about 560 bytes each, with event keys
// and non-ASCII text) and its state file, written without the program's
// per-line syncs. With `church` given, each entry's audit row and written
// outbox event go into it too, so the journal belongs with those books (a
// restore refuses a journal whose events its database does not hold).
void write_journal(const std::filesystem::path& journal_dir, int lines,
                   pennaroy::Db* church = nullptr);

}  // namespace bench
