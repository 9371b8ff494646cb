// A second folder backup in the same second as the first (a double click, a
// quick retry), on a disk that fills up: for each write the second backup
// makes, a run whose writes fail from that one on, one run after another on
// the same church and destination. Whatever each run answers, the first
// backup stays byte for byte as it was and restores to its own books; a run
// that answers an error leaves nothing new in the destination, and one that
// answers a path holds the books of its own time.
#include <cstdlib>

#include "audit/audit_log.h"
#include "backup_test_support.h"
#include "crash_process.h"

namespace pennaroy {
namespace {

using namespace backup_test;

const std::string kFrozenSecond = "1760000900";

// Environment variables for the drivers started while it lives.
class DriverEnvironment {
 public:
  DriverEnvironment() = default;
  DriverEnvironment(const DriverEnvironment&) = delete;
  DriverEnvironment& operator=(const DriverEnvironment&) = delete;
  ~DriverEnvironment() {
    for (const char* name : names_) ::unsetenv(name);
  }
  void set(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
    names_.push_back(name);
  }

 private:
  std::vector<const char*> names_;
};

// Every entry below `root` with its kind, mode and bytes.
std::map<std::string, std::string> bytes_and_modes(const fs::path& root) {
  std::map<std::string, std::string> image;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string value = std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) value += read_file(e.path());
    image[e.path().lexically_relative(root).string()] = value;
  }
  image["."] = std::to_string(mode_of(root));
  return image;
}

TEST(SameSecondBackupOnAFullDisk, TheFirstBackupStaysWholeAndRestoresToItsOwnBooks) {
  if (kBackupCrashDriver == nullptr) GTEST_SKIP() << "the crash driver is not built";
  if (kWriteFailingLibrary == nullptr) {
    GTEST_SKIP() << "the write-failing library cannot be preloaded beside AddressSanitizer, "
                    "which must come first and intercepts the same calls";
  }
  pennaroy::testing::TempDir dir;
  const fs::path church = dir.path() / "church";
  const fs::path dest = dir.path() / "dest";
  const fs::path control = dir.path() / "control";
  fs::create_directories(dest);
  fs::create_directories(control);
  DriverEnvironment frozen;
  frozen.set("PENNAROY_TEST_CLOCK", kFrozenSecond);
  auto drive = [&](const fs::path& data, const std::vector<std::string>& args) {
    return crash_test::run_driver(kBackupCrashDriver, data, args, "");
  };

  ASSERT_EQ(drive(church, {"seed", "4"}).status, 0);
  write_file(church / "logos" / "church-logo-1.png", "logo");
  write_file(church / "logos" / "old" / "a.png", "older logo");
  auto first = drive(church, {"local", dest.string()});
  ASSERT_EQ(first.status, 0) << first.output;
  const fs::path backup = dest / ("pennaroy-backup-" + kFrozenSecond);
  ASSERT_EQ(first_line(first.output), backup.string());
  const auto backup_image = bytes_and_modes(backup);
  const std::string backup_books = dump_rows(backup / "pennaroy.sqlite3");
  // Two changes after it, each an audit row and a journal line.
  ASSERT_EQ(drive(church, {"seed", "2"}).status, 0);

  // The second backup, its writes failing from the `fail_from`-th on.
  auto second_backup = [&](const fs::path& data, const fs::path& to, long fail_from) {
    fs::remove(control / "arm");
    fs::remove(control / "count");
    DriverEnvironment faults;
    faults.set("PENNAROY_TEST_WRITE_FAULTS", control.string());
    faults.set("PENNAROY_TEST_FULL_DISK_FROM", std::to_string(fail_from));
    faults.set("LD_PRELOAD", kWriteFailingLibrary);
    return drive(data, {"local", to.string()});
  };

  // With room to spare, on copies: how many writes it makes.
  long writes = 0;
  {
    const fs::path copies = dir.path() / "count";
    fs::create_directories(copies);
    fs::copy(church, copies / "data", fs::copy_options::recursive);
    fs::copy(dest, copies / "dest", fs::copy_options::recursive);
    auto whole = second_backup(copies / "data", copies / "dest", 1L << 40);
    ASSERT_EQ(whole.status, 0) << whole.output;
    std::ifstream(control / "count") >> writes;
    fs::remove_all(copies);
  }
  ASSERT_GT(writes, 10) << "the library counted no writes of the backup";

  int saved = 0;
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("writes failing from the " + std::to_string(n) + "th of " +
                 std::to_string(writes));
    const auto before = entries_of(dest);
    auto run = second_backup(church, dest, n);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.output;
    EXPECT_EQ(bytes_and_modes(backup), backup_image) << "the first backup changed";
    for (const auto& name : entries_of(church)) {
      EXPECT_FALSE(name.starts_with(".pennaroy-backup-")) << "transient copy left: " << name;
    }
    if (run.status == 0) {
      // A whole backup under a name of its own, holding the books of now.
      ++saved;
      const fs::path made = first_line(run.output);
      EXPECT_EQ(made.parent_path(), dest);
      EXPECT_NE(made, backup);
      EXPECT_EQ(made.filename().string(),
                "pennaroy-backup-" + kFrozenSecond + "-" + std::to_string(before.size() + 1));
      EXPECT_EQ(dump_rows(made / "pennaroy.sqlite3"), dump_rows(church / "brackwold.sqlite3"));
      EXPECT_EQ(read_file(made / ".audit-journal" / "audit-journal.jsonl"),
                read_file(church / ".audit-journal" / "audit-journal.jsonl"));
      EXPECT_EQ(read_file(made / "logos" / "old" / "a.png"), "older logo");
      auto now = before;
      now.push_back(made.filename().string());
      std::sort(now.begin(), now.end());
      EXPECT_EQ(entries_of(dest), now) << "nothing else, no partial folder";
    } else {
      EXPECT_EQ(entries_of(dest), before) << run.output << ": nothing new, no partial folder";
    }
    if (::testing::Test::HasFailure()) break;  // one run's story is enough to read
  }
  std::printf("second backup: %ld writes, %d runs saved\n", writes, saved);

  // Restored into a church of its own, the first backup gives back its
  // books, its journal one line for each audit row, and a sound chain.
  const fs::path restored = dir.path() / "restored";
  auto restore = drive(restored, {"restore-local", backup.string()});
  ASSERT_EQ(restore.status, 0) << restore.output;
  expect_restored_books(restored, backup_books, "the first backup");
}

}  // namespace
}  // namespace pennaroy
