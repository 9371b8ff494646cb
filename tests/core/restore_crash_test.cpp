// Real crashes during a restore: the driver is killed (SIGKILL) at each
// rename of the install, around its validation and between the install and
// the end of the command. After a restart the books must be the previous or
// the restored ones, whole, with a journal that verifies and a configured
// church (never first-run setup).
#include "audit/audit_log.h"
#include "backup/install_record.h"
#include "backup_test_support.h"
#include "crash_process.h"

namespace pennaroy {
namespace {

using namespace backup_test;

constexpr const char* kRestoreCrashPassword = "restore crash password";

struct Books {
  std::string rows;
  std::map<std::string, std::string> files;  // logos and journal, by relative path
  bool operator==(const Books&) const = default;
};

Books books_of(const fs::path& data) {
  Books b{dump_rows(data / "brackwold.sqlite3"), {}};
  for (const char* tree : {"logos", ".audit-journal"}) {
    if (!fs::exists(data / tree)) continue;
    for (const auto& e : fs::recursive_directory_iterator(data / tree)) {
      if (e.is_regular_file())
        b.files[e.path().lexically_relative(data).string()] = read_file(e.path());
    }
  }
  return b;
}

class RestoreCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kBackupCrashDriver == nullptr) GTEST_SKIP() << "the crash driver is not built";
    data_ = dir_.path() / "data";
    fs::create_directories(dir_.path() / "dest");
    ASSERT_EQ(run({"seed", "3"}).status, 0);
    write_file(data_ / "logos" / "church-logo-1.png", "backup logo");
  }
  crash_test::Run run(const std::vector<std::string>& args, const std::string& crash_at = "") {
    return crash_test::run_driver(kBackupCrashDriver, data_, args, crash_at);
  }
  std::string only_entry(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().string());
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? "" : names[0];
  }
  std::int64_t count(const std::string& sql) {
    auto db = Db::open(data_ / "brackwold.sqlite3");
    auto st = db->prepare(sql);
    EXPECT_TRUE(st && *st->step()) << sql;
    return *st->col_i64(0);
  }

  pennaroy::testing::TempDir dir_;
  fs::path data_;
};

TEST_F(RestoreCrashTest, AKillAtAnyStepOfTheInstallLeavesOneWholeSetOfBooks) {
  // The backup (three donors), then the previous data it will replace.
  auto made = run({"encrypted", (dir_.path() / "dest").string(), kRestoreCrashPassword});
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string backup_file = only_entry(dir_.path() / "dest");
  ASSERT_EQ(run({"seed", "2"}).status, 0);
  write_file(data_ / "logos" / "church-logo-2.png", "previous logo");
  Books previous = books_of(data_);

  // Kill points in order; true when the restored data must be the outcome.
  const std::pair<const char*, bool> crashes[] = {
      {"restore_before_moves:1", false},
      {"restore_moved_to_safety:1", false},   // the database out
      {"restore_moved_into_place:1", false},  // the new database in
      {"restore_moved_to_safety:2", false},   // logos out
      {"restore_moved_into_place:2", false},
      {"restore_moved_to_safety:3", false},   // journal out
      {"restore_moved_into_place:3", false},  // everything in, not yet validated
      {"restore_before_validated_record:1", false},
      {"restore_after_validated_record:1", true},
      {"restore_after_install:1", true},  // before the journal flush and the session clear
  };
  for (const auto& [point, restored] : crashes) {
    SCOPED_TRACE(point);
    auto killed = run({"restore-encrypted", backup_file, kRestoreCrashPassword}, point);
    ASSERT_TRUE(killed.killed) << "the crash point was not reached: " << killed.output;
    auto restart = run({"recover"});
    ASSERT_EQ(restart.status, 0) << restart.output;

    EXPECT_FALSE(fs::exists(data_ / kInstallRecordFileName));
    EXPECT_EQ(count("SELECT COUNT(*) FROM church_profile"), 1) << "no first-run setup";
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 0);
    auto check = check_audit_journal_integrity(data_ / ".audit-journal");
    ASSERT_TRUE(check) << check.error();
    EXPECT_TRUE(check->is_valid) << ::testing::PrintToString(check->problems);
    Books now = books_of(data_);
    if (!restored) {
      EXPECT_EQ(now, previous) << "the previous books, byte for byte";
    } else {
      EXPECT_EQ(count("SELECT COUNT(*) FROM donors"), 3);
      EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'restore'"), 1);
      EXPECT_EQ(check->total_entries, 4u) << "three backup lines and the restore event";
      EXPECT_EQ(now.files["logos/church-logo-1.png"], "backup logo");
      EXPECT_FALSE(now.files.contains("logos/church-logo-2.png"));
      // Back to the previous books for the next round: restore them from the
      // safety folder the finished restore kept.
      fs::path safety;
      for (const auto& e : fs::directory_iterator(data_)) {
        if (e.path().filename().string().starts_with("restore-safety-")) safety = e.path();
      }
      ASSERT_FALSE(safety.empty());
      auto back = run({"restore-local", safety.string()});
      ASSERT_EQ(back.status, 0) << back.output;
      const Books again = books_of(data_);
      EXPECT_EQ(again.files.at("logos/church-logo-2.png"), "previous logo");
      EXPECT_EQ(count("SELECT COUNT(*) FROM donors"), 5);
      previous = again;
      for (const auto& e : fs::directory_iterator(data_)) {
        std::string n = e.path().filename().string();
        if (n.starts_with("restore-safety-")) fs::remove_all(e.path());
      }
    }
    for (const auto& e : fs::directory_iterator(data_)) {
      std::string n = e.path().filename().string();
      if (n.starts_with("restore-safety-")) {
        ADD_FAILURE() << "an undone install keeps no safety folder: " << n;
      }
      if (n.starts_with(".restore-staging-")) fs::remove_all(e.path());
    }
  }
}

TEST_F(RestoreCrashTest, AKillWhileStartUpUndoesAnInstallIsFinishedByTheNextStartUp) {
  auto made = run({"local", (dir_.path() / "dest").string()});
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string backup_folder = only_entry(dir_.path() / "dest");
  ASSERT_EQ(run({"seed", "1"}).status, 0);
  const Books previous = books_of(data_);
  ASSERT_TRUE(run({"restore-local", backup_folder}, "restore_moved_into_place:2").killed);
  ASSERT_TRUE(run({"recover"}, "restore_recovery_before_record_removal:1").killed);
  ASSERT_EQ(run({"recover"}).status, 0);
  EXPECT_EQ(books_of(data_), previous);
  EXPECT_FALSE(fs::exists(data_ / kInstallRecordFileName));
}

TEST_F(RestoreCrashTest, StartUpClearsWhatAKilledRestoreLeftAndKeepsThePreviousBooks) {
  auto made = run({"encrypted", (dir_.path() / "dest").string(), kRestoreCrashPassword});
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string backup_file = only_entry(dir_.path() / "dest");
  ASSERT_EQ(run({"seed", "2"}).status, 0);
  const Books previous = books_of(data_);
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_)) {
      std::string n = e.path().filename().string();
      if (n.starts_with(".restore-") || n.starts_with("..restore-") ||
          n.starts_with(".pennaroy-")) {
        names.push_back(n);
      }
    }
    return names;
  };
  const struct {
    const char* point;
    const char* left;  // what the kill leaves, by name prefix ("" for nothing named)
  } crashes[] = {
      {"restore_decrypted:1", ""},
      {"restore_staged:1", ".restore-staging-encrypted-"},
      {"backup_file_before_rename:1", "..restore-install.json.partial-"},
  };
  for (const auto& c : crashes) {
    SCOPED_TRACE(c.point);
    auto killed = run({"restore-encrypted", backup_file, kRestoreCrashPassword}, c.point);
    ASSERT_TRUE(killed.killed) << killed.output;
    if (*c.left != '\0') {
      auto names = leftovers();
      EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return n.starts_with(c.left);
      })) << ::testing::PrintToString(names);
    }
    ASSERT_EQ(run({"recover"}).status, 0);
    EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
    EXPECT_EQ(books_of(data_), previous);
  }
}

}  // namespace
}  // namespace pennaroy
