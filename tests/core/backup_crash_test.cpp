// Real crashes during backups: a driver process is killed (SIGKILL) at each
// named step; the live data must be untouched, no file may stand at the
// backup's final name, and the next backup must succeed and leave nothing
// transient behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "backup/backup_file.h"
#include "backup/leftovers.h"
#include "backup/restore.h"
#include "backup_test_support.h"
#include "crash_process.h"

namespace pennaroy {
namespace {

using namespace backup_test;

constexpr const char* kCrashPassword = "a backup password";

class BackupCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBackupCrashDriver == nullptr) GTEST_SKIP() << "the crash driver is not built";
    data_ = dir_.path() / "data";
    dest_ = dir_.path() / "dest";
    fs::create_directories(dest_);
    ASSERT_EQ(run({"seed", "6"}).status, 0);
    write_file(data_ / "logos" / "church-logo-1.png", "logo");
    write_file(data_ / "logos" / "old" / "a.png", "older logo");
  }
  crash_test::Run run(const std::vector<std::string>& args, const std::string& crash_at = "") {
    return crash_test::run_driver(kBackupCrashDriver, data_, args, crash_at);
  }
  std::vector<std::string> final_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dest_)) {
      std::string n = e.path().filename().string();
      if (!n.starts_with(".")) names.push_back(n);
    }
    return names;
  }

  pennaroy::testing::TempDir dir_;
  fs::path data_, dest_;
};

TEST_F(BackupCrashTest, AKilledBackupLeavesTheBooksAndNoFinishedLookingFile) {
  const std::string books = dump_rows(data_ / "brackwold.sqlite3");
  const struct {
    const char* kind;
    const char* point;
  } crashes[] = {
      {"encrypted", "backup_after_vacuum:1"},      // transient copy in the data folder
      {"encrypted", "encrypted_backup_sealed:1"},  // sealed, not yet synchronised or renamed
      {"encrypted", "backup_file_before_rename:1"}, {"local", "backup_after_vacuum:1"},
      {"local", "backup_file_before_rename:3"},  // part of the logo tree copied
      {"local", "folder_backup_before_rename:1"},
  };
  for (const auto& c : crashes) {
    SCOPED_TRACE(std::string(c.kind) + " at " + c.point);
    std::vector<std::string> args = {c.kind, dest_.string()};
    if (std::string(c.kind) == "encrypted") args.push_back(kCrashPassword);
    auto killed = run(args, c.point);
    ASSERT_TRUE(killed.killed) << "the crash point was not reached: " << killed.output;
    EXPECT_TRUE(final_names().empty()) << "nothing at a final name";
    EXPECT_EQ(dump_rows(data_ / "brackwold.sqlite3"), books);

    // The next run succeeds, and nothing transient stays in the data folder.
    auto again = run(args);
    ASSERT_EQ(again.status, 0) << again.output;
    for (const auto& e : fs::directory_iterator(data_)) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".pennaroy-backup-")) << e.path();
    }
    auto names = final_names();
    ASSERT_EQ(names.size(), 1u);
    fs::path made = dest_ / names[0];
    if (std::string(c.kind) == "encrypted") {
      auto payload = decrypt_backup_payload(read_file(made), kCrashPassword);
      ASSERT_TRUE(payload) << payload.error();
      write_file(dir_.path() / "decoded.sqlite3", payload->database);
      EXPECT_EQ(dump_rows(dir_.path() / "decoded.sqlite3"), books);
      fs::remove(dir_.path() / "decoded.sqlite3");
    } else {
      EXPECT_EQ(dump_rows(made / "pennaroy.sqlite3"), books);
      EXPECT_EQ(read_file(made / "logos" / "old" / "a.png"), "older logo");
    }
    // Clear the destination for the next crash (hidden leftovers included).
    for (const auto& e : fs::directory_iterator(dest_)) fs::remove_all(e.path());
  }
}

// A folder backup stopped at each of its writes and syncs in turn (a kill,
// a power cut). Every folder the destination then holds, the hidden working
// one included, and that folder again under a plain name (a copy someone
// made), is either refused as unfinished, or is a whole backup that restores
// to its own books with one journal line for each audit row.
TEST_F(BackupCrashTest, AFolderOfABackupStoppedAnywhereIsRefusedOrRestoresWhole) {
  if (kWriteFailingLibrary == nullptr) {
    GTEST_SKIP() << "the library that kills at a write cannot be preloaded here";
  }
  const std::string books = dump_rows(data_ / "brackwold.sqlite3");
  const fs::path control = dir_.path() / "control";
  const fs::path scratch = dir_.path() / "restored";
  fs::create_directories(control);
  auto backup_killed_at = [&](long n) {
    fs::remove(control / "arm");
    fs::remove(control / "count");
    return crash_test::run_driver(kBackupCrashDriver, data_, {"local", dest_.string()}, "",
                                  {{"LD_PRELOAD", kWriteFailingLibrary},
                                   {"PENNAROY_TEST_WRITE_FAULTS", control.string()},
                                   {"PENNAROY_TEST_FULL_DISK_FROM", std::to_string(n) + " kill"}});
  };
  auto clear_dest = [&] {
    for (const auto& e : fs::directory_iterator(dest_)) fs::remove_all(e.path());
  };

  // How many writes and syncs a whole backup makes.
  auto whole = backup_killed_at(1L << 40);
  ASSERT_EQ(whole.status, 0) << whole.output;
  long steps = 0;
  std::ifstream(control / "count") >> steps;
  ASSERT_GT(steps, 20) << "the library counted no writes of the backup";
  clear_dest();

  int refused = 0;
  int restored = 0;
  auto restore = [&](const fs::path& folder, const std::string& what) {
    SCOPED_TRACE(what);
    fs::remove_all(scratch);
    auto r =
        crash_test::run_driver(kBackupCrashDriver, scratch, {"restore-local", folder.string()}, "");
    if (r.status == 1) {
      ++refused;
      EXPECT_EQ(first_line(r.output), std::string("error: ") + kUnfinishedBackupText);
      return;
    }
    ASSERT_EQ(r.status, 0) << r.output;
    ++restored;
    expect_restored_books(scratch, books, what);
    EXPECT_EQ(read_file(scratch / "logos" / "old" / "a.png"), "older logo");
    EXPECT_EQ(read_file(scratch / "logos" / "church-logo-1.png"), "logo");
  };
  for (long n = 1; n <= steps; ++n) {
    const std::string at = "killed at step " + std::to_string(n) + " of " + std::to_string(steps);
    SCOPED_TRACE(at);
    auto killed = backup_killed_at(n);
    ASSERT_TRUE(killed.killed) << killed.output;
    int copies = 0;
    for (const auto& name : entries_of(dest_)) {
      if (!fs::is_directory(fs::symlink_status(dest_ / name))) continue;
      restore(dest_ / name, name);
      const fs::path renamed = dest_ / ("copied-" + std::to_string(++copies));
      fs::rename(dest_ / name, renamed);
      restore(renamed, name + " renamed");
    }
    clear_dest();
    if (::testing::Test::HasFailure()) break;  // one step's story is enough to read
  }
  std::printf(
      "folder backup killed at each of %ld steps: %d folders refused as unfinished, %d "
      "restored whole\n",
      steps, refused, restored);
  EXPECT_GT(refused, 0);
  EXPECT_GT(restored, 0) << "a backup killed after its rename is whole";
}

TEST_F(BackupCrashTest, TheNextStartOrBackupClearsWhatAKilledOneLeft) {
  const std::string books = dump_rows(data_ / "brackwold.sqlite3");
  auto hidden_in = [](const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (n.starts_with(prefix)) names.push_back(n);
    }
    return names;
  };
  // A plaintext copy of the books left in the data folder: gone at start-up.
  auto killed = run({"encrypted", dest_.string(), kCrashPassword}, "backup_after_vacuum:1");
  ASSERT_TRUE(killed.killed) << killed.output;
  ASSERT_FALSE(hidden_in(data_, ".pennaroy-backup-").empty()) << "the kill left the copy";
  ASSERT_EQ(run({"recover"}).status, 0);
  EXPECT_TRUE(hidden_in(data_, ".pennaroy-backup-").empty());

  // Partial backups in the destination: while they are new another backup
  // may still be filling them, so the next backup leaves them; once they
  // have stood unchanged for a day, the next backup of either kind removes
  // them before it writes, and leaves everything else there.
  write_file(dest_ / "notes.txt", "mine");
  write_file(dest_ / ".pennaroy-backup-12.partial-of-someone-else", "kept");
  for (const auto& [kind, point] :
       {std::pair<std::string, std::string>{"local", "folder_backup_before_rename:1"},
        {"encrypted", "encrypted_backup_sealed:1"}}) {
    std::vector<std::string> args = {kind, dest_.string()};
    if (kind == "encrypted") args.push_back(kCrashPassword);
    ASSERT_TRUE(run(args, point).killed) << kind;
  }
  const auto partials = hidden_in(dest_, ".pennaroy-");
  ASSERT_EQ(partials.size(), 3u) << "one partial of each kind, and the other file";
  auto fresh = run({"local", dest_.string()});
  ASSERT_EQ(fresh.status, 0) << fresh.output;
  EXPECT_EQ(hidden_in(dest_, ".pennaroy-"), partials) << "new partials are left alone";

  for (const auto& name : partials) age_by(dest_ / name, kStaleBackupPartialSeconds + 60);
  auto again = run({"local", dest_.string()});
  ASSERT_EQ(again.status, 0) << again.output;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dest_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 4u) << ::testing::PrintToString(left);
  EXPECT_EQ(left[0], ".pennaroy-backup-12.partial-of-someone-else");
  EXPECT_EQ(left[1], "notes.txt");
  EXPECT_TRUE(left[2].starts_with("pennaroy-backup-"));
  EXPECT_TRUE(left[3].starts_with("pennaroy-backup-"));
  EXPECT_EQ(dump_rows(dest_ / left[3] / "pennaroy.sqlite3"), books);
}

}  // namespace
}  // namespace pennaroy
