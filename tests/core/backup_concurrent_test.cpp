// Two folder backups into one destination at once: two copies of the
// program under one account (two data folders), as two computers backing up
// into one shared folder would. Neither may take away what the other is
// still writing: both answer ok, each under a final name of its own, each a
// whole backup that restores to its own books; a backup that answers an
// error leaves nothing under a final name.
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "backup/backup.h"
#include "backup/leftovers.h"
#include "backup_test_support.h"
#include "crash_process.h"

namespace pennaroy {
namespace {

using namespace backup_test;

using Env = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kPassword = "two backups at once";

class TwoBackupsAtOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBackupCrashDriver == nullptr) GTEST_SKIP() << "the crash driver is not built";
    a_ = dir_.path() / "church-a";
    b_ = dir_.path() / "church-b";
    for (const auto& [data, donors] : {std::pair<fs::path, int>{a_, 5}, {b_, 2}}) {
      ASSERT_EQ(drive(data, {"seed", std::to_string(donors)}).status, 0);
      // Enough files that a backup spends a while in its working folder.
      for (int i = 0; i < 12; ++i) {
        write_file(data / "logos" / ("logo-" + std::to_string(i) + ".png"),
                   data.filename().string() + " logo " + std::to_string(i));
      }
    }
    books_a_ = dump_rows(a_ / "brackwold.sqlite3");
    books_b_ = dump_rows(b_ / "brackwold.sqlite3");
  }

  crash_test::Run drive(const fs::path& data, const std::vector<std::string>& args,
                        const Env& env = {}) {
    return crash_test::run_driver(kBackupCrashDriver, data, args, "", env);
  }

  // The backup a run answered: its path, in `dest`, restored into a church
  // of its own, gives back `books` and the church's logos.
  void expect_whole_backup(const crash_test::Run& run, const fs::path& dest, const fs::path& church,
                           const std::string& books, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path made = first_line(run.output);
    EXPECT_EQ(made.parent_path(), dest);
    const bool encrypted = made.extension() == ".bwbackup";
    EXPECT_TRUE(made.filename().string().starts_with(encrypted ? "pennaroy-encrypted-backup-"
                                                               : "pennaroy-backup-"))
        << made;
    const fs::path restored = dir_.path() / "restored";
    fs::remove_all(restored);
    auto r = encrypted ? drive(restored, {"restore-encrypted", made.string(), kPassword})
                       : drive(restored, {"restore-local", made.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    expect_restored_books(restored, books, what);
    for (int i = 0; i < 12; ++i) {
      const std::string logo = "logo-" + std::to_string(i) + ".png";
      EXPECT_EQ(read_file(restored / "logos" / logo), read_file(church / "logos" / logo));
    }
  }

  // Starts backup A of church A into `dest`, held at `point` until `release`
  // appears; false (A let go and ended) when it never gets there.
  bool start_held(const fs::path& dest, const std::string& point, const fs::path& release,
                  crash_test::Started& started) {
    started = crash_test::start_driver(
        kBackupCrashDriver, a_, {"local", dest.string()}, "",
        {{"PENNAROY_PAUSE_AT", point}, {"PENNAROY_PAUSE_FILE", release.string()}});
    const fs::path reached = release.string() + ".reached";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(reached) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (fs::exists(reached)) return true;
    write_file(release, "go");
    auto ended = crash_test::finish_driver(started);
    ADD_FAILURE() << "backup A never reached " << point << ": " << ended.output;
    return false;
  }

  pennaroy::testing::TempDir dir_;
  fs::path a_, b_;
  std::string books_a_, books_b_;
};

// Backup A held at a step of its own while backup B runs whole into the same
// folder, then let go.
TEST_F(TwoBackupsAtOnce, ABackupHeldPartWayKeepsItsFolderWhileAnotherRuns) {
  const struct {
    const char* hold_at;
    bool looks_old;  // A's working folder made to look a day old: its lock alone keeps it
  } holds[] = {
      {"backup_after_vacuum:1", false},          // only its marker in the folder
      {"backup_file_before_rename:1", false},    // the database about to take its name
      {"backup_file_before_rename:4", false},    // logos being copied
      {"folder_backup_before_rename:1", false},  // whole, about to take its name
      {"backup_file_before_rename:4", true},
  };
  int round = 0;
  for (const auto& hold : holds) {
    SCOPED_TRACE(std::string(hold.hold_at) + (hold.looks_old ? ", looking a day old" : ""));
    const fs::path dest = dir_.path() / ("dest-" + std::to_string(++round));
    const fs::path release = dir_.path() / ("release-" + std::to_string(round));
    fs::create_directories(dest);
    crash_test::Started a;
    if (!start_held(dest, hold.hold_at, release, a)) break;
    if (hold.looks_old) {
      for (const auto& name : entries_of(dest)) {
        age_by(dest / name, kStaleBackupPartialSeconds + 60);
      }
    }
    auto b = drive(b_, {"local", dest.string()});
    write_file(release, "go");
    auto a_run = crash_test::finish_driver(a);
    expect_whole_backup(a_run, dest, a_, books_a_, "backup A");
    expect_whole_backup(b, dest, b_, books_b_, "backup B");
    EXPECT_NE(first_line(a_run.output), first_line(b.output));
    // The two final folders and nothing else: no working folder is left.
    std::set<std::string> finals = {fs::path(first_line(a_run.output)).filename().string(),
                                    fs::path(first_line(b.output)).filename().string()};
    auto names = entries_of(dest);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), finals);
    if (::testing::Test::HasFailure()) break;
  }
}

// Should anything take files out of a backup's working folder while it
// works (a program that knows nothing of its lock, on another computer), the
// backup answers an error, never a folder that lacks them.
TEST_F(TwoBackupsAtOnce, AFileTakenFromAWorkingFolderIsAnErrorAndNoBackup) {
  const fs::path dest = dir_.path() / "dest";
  const fs::path release = dir_.path() / "release";
  fs::create_directories(dest);
  crash_test::Started a;
  ASSERT_TRUE(start_held(dest, "backup_file_before_rename:4", release, a));
  auto names = entries_of(dest);
  ASSERT_EQ(names.size(), 1u);
  ASSERT_TRUE(fs::remove(dest / names[0] / "pennaroy.sqlite3"));
  write_file(release, "go");
  auto run = crash_test::finish_driver(a);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(first_line(run.output), std::string("error: ") + kBackupFolderChangedText);
  EXPECT_TRUE(entries_of(dest).empty()) << ::testing::PrintToString(entries_of(dest));
}

// Both started together in the same second, round after round, folder
// backups and encrypted ones in turn; in some rounds B's disk fills up
// part-way. Each answer is a whole backup of its own church under a name of
// its own, or an error that leaves nothing under a final name.
TEST_F(TwoBackupsAtOnce, RoundsOfTwoAtOnceEachAnswerAWholeBackupOrNothing) {
  const fs::path control = dir_.path() / "control";
  fs::create_directories(control);
  const int rounds = 24;
  int errors = 0;
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path dest = dir_.path() / ("dest-" + std::to_string(round));
    fs::create_directories(dest);
    const Env same_second = {{"PENNAROY_TEST_CLOCK", "1760000700"}};
    Env b_env = same_second;
    const bool full_disk = kWriteFailingLibrary != nullptr && round % 3 == 0;
    if (full_disk) {
      fs::remove(control / "arm");
      b_env.insert(b_env.end(), {{"LD_PRELOAD", kWriteFailingLibrary},
                                 {"PENNAROY_TEST_WRITE_FAULTS", control.string()},
                                 {"PENNAROY_TEST_FULL_DISK_FROM", std::to_string(2 + round)}});
    }
    const std::vector<std::string> args =
        round % 2 == 0 ? std::vector<std::string>{"encrypted", dest.string(), kPassword}
                       : std::vector<std::string>{"local", dest.string()};
    auto a = crash_test::start_driver(kBackupCrashDriver, a_, args, "", same_second);
    auto b = crash_test::start_driver(kBackupCrashDriver, b_, args, "", b_env);
    auto a_run = crash_test::finish_driver(a);
    auto b_run = crash_test::finish_driver(b);
    expect_whole_backup(a_run, dest, a_, books_a_, "backup A");
    std::set<std::string> finals = {fs::path(first_line(a_run.output)).filename().string()};
    if (full_disk) {
      ASSERT_EQ(b_run.status, 1) << "its disk filled up: " << b_run.output;
      ++errors;
    } else {
      expect_whole_backup(b_run, dest, b_, books_b_, "backup B");
      finals.insert(fs::path(first_line(b_run.output)).filename().string());
    }
    auto names = entries_of(dest);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), finals)
        << "the answered backups and nothing else";
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("%d rounds of two backups at once, %d of them answered an error\n", rounds, errors);
}

}  // namespace
}  // namespace pennaroy
