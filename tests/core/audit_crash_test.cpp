// Real crashes: a driver process makes audited changes on a data folder and
// is killed (SIGKILL) at each step that matters, or at random moments; a new
// start-up must then leave every change whole or absent, every event in the
// journal exactly once, nothing pending, and a chain that verifies.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audit/audit_log.h"
#include "audit_test_support.h"

namespace pennaroy {
namespace {

using namespace audit_test;

#ifdef PENNAROY_AUDIT_CRASH_DRIVER
constexpr const char* kDriver = PENNAROY_AUDIT_CRASH_DRIVER;
#else
constexpr const char* kDriver = nullptr;
#endif

// Starts the driver; answers its pid.
pid_t start_driver(const fs::path& data, const std::vector<std::string>& args,
                   const std::string& crash_at) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (crash_at.empty()) {
      ::unsetenv("PENNAROY_CRASH_AT");
    } else {
      ::setenv("PENNAROY_CRASH_AT", crash_at.c_str(), 1);
    }
    std::vector<std::string> all = {kDriver, data.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(kDriver, argv.data());
    ::_exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
bool exited_cleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

struct Row {
  std::string event_key;
  std::string action, entity_type;
  std::int64_t entity_id = 0;
  std::string summary, before_json, after_json;
};

std::vector<Row> load_rows(Db& db, const std::string& table, bool with_key) {
  std::vector<Row> rows;
  auto st = db.prepare(std::string("SELECT ") + (with_key ? "event_key" : "''") +
                       ", action, entity_type, entity_id, summary, before_json, after_json FROM " +
                       table + " ORDER BY id");
  EXPECT_TRUE(st) << st.error();
  while (*st->step()) {
    rows.push_back({*st->col_text(0), *st->col_text(1), *st->col_text(2), *st->col_i64(3),
                    *st->col_text(4), *st->col_text(5), *st->col_text(6)});
  }
  return rows;
}

// Everything that must hold after a start-up that followed a crash. Answers
// the number of changes that survived.
std::size_t expect_consistent(const fs::path& data) {
  auto opened = Db::open(data / "brackwold.sqlite3");
  EXPECT_TRUE(opened) << opened.error();
  Db& db = *opened;
  EXPECT_EQ(count_rows(db, "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"),
            0)
      << "nothing stays pending";

  auto audit = load_rows(db, "audit_logs", false);
  auto outbox = load_rows(db, "audit_journal_outbox", true);
  EXPECT_EQ(audit.size(), outbox.size()) << "one event per audit row";
  for (std::size_t i = 0; i < std::min(audit.size(), outbox.size()); ++i) {
    EXPECT_EQ(audit[i].action, outbox[i].action);
    EXPECT_EQ(audit[i].entity_id, outbox[i].entity_id);
    EXPECT_EQ(audit[i].summary, outbox[i].summary);
    EXPECT_EQ(audit[i].before_json, outbox[i].before_json);
    EXPECT_EQ(audit[i].after_json, outbox[i].after_json);
  }

  // Domain rows: each item's version counts its audit rows, and its newest
  // audit row shows its current values.
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> items;
  if (count_rows(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'crash_items'") == 1) {
    auto st = db.prepare("SELECT id, label, version FROM crash_items");
    while (*st->step()) items[*st->col_i64(0)] = {*st->col_text(1), *st->col_i64(2)};
  }
  std::map<std::int64_t, std::vector<const Row*>> by_item;
  for (const Row& r : audit) by_item[r.entity_id].push_back(&r);
  EXPECT_EQ(by_item.size(), items.size()) << "no item without audit rows and no orphan rows";
  for (const auto& [id, item] : items) {
    const auto& rows = by_item[id];
    EXPECT_EQ(static_cast<std::int64_t>(rows.size()), item.second) << "item " << id;
    if (rows.empty()) continue;
    EXPECT_EQ(rows.front()->action, "create");
    EXPECT_EQ(rows.back()->after_json, "{\"label\":" + quote(item.first) +
                                           ",\"version\":" + std::to_string(item.second) + "}");
  }

  // The journal, read independently: every committed event exactly once, in
  // commit order, with the row's values; sequences 1..N; chain and state agree.
  fs::path journal = data / ".audit-journal";
  auto lines = fs::exists(journal / "audit-journal.jsonl") ? expect_sound_journal(journal)
                                                           : std::vector<nlohmann::json>{};
  EXPECT_EQ(lines.size(), outbox.size());
  std::set<std::string> keys;
  for (std::size_t i = 0; i < std::min(lines.size(), outbox.size()); ++i) {
    EXPECT_EQ(lines[i]["eventKey"], outbox[i].event_key) << "line " << i + 1;
    EXPECT_EQ(lines[i]["summary"], outbox[i].summary);
    EXPECT_EQ(lines[i]["beforeJson"], outbox[i].before_json);
    EXPECT_EQ(lines[i]["afterJson"], outbox[i].after_json);
    EXPECT_EQ(lines[i]["entityId"], outbox[i].entity_id);
    keys.insert(lines[i]["eventKey"].get<std::string>());
  }
  EXPECT_EQ(keys.size(), lines.size()) << "no event twice";

  auto check = check_audit_journal_integrity(journal);
  EXPECT_TRUE(check) << check.error();
  if (check) {
    EXPECT_TRUE(check->is_valid) << ::testing::PrintToString(check->problems);
    EXPECT_EQ(check->last_sequence, outbox.size());
  }
  return outbox.size();
}

class AuditCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kDriver == nullptr) GTEST_SKIP() << "the crash driver is not built";
    data_ = dir_.path() / "data";
  }
  int run(const std::vector<std::string>& args, const std::string& crash_at = "") {
    return wait_for(start_driver(data_, args, crash_at));
  }
  void recover() { ASSERT_TRUE(exited_cleanly(run({"recover"}))); }

  TempDir dir_;
  fs::path data_;
};

// Every step at which a crash leaves something half done.
const char* const kCrashPoints[] = {
    "before_commit",        // savepoint work done, not yet released
    "after_commit",         // committed, nothing written to the journal
    "before_line_write",    // journal file open, line not written
    "mid_line_write",       // half the line written, no line feed
    "after_line_write",     // line written and synced, state file not replaced
    "before_state_rename",  // new state in its temporary file
    "before_mark",          // state replaced, outbox row not marked
    "after_mark",           // all done for this event
};

TEST_F(AuditCrashTest, ACrashAtEachStepIsRepairedByTheNextStartUp) {
  ASSERT_TRUE(exited_cleanly(run({"run", "2"})));
  std::size_t survived = expect_consistent(data_);
  EXPECT_EQ(survived, 2u);
  for (const char* point : kCrashPoints) {
    for (int hit : {1, 3}) {
      SCOPED_TRACE(std::string(point) + ":" + std::to_string(hit));
      int status = run({"run", "4"}, std::string(point) + ":" + std::to_string(hit));
      ASSERT_TRUE(killed(status)) << "the crash point was not reached, status " << status;
      recover();
      std::size_t now = expect_consistent(data_);
      // The changes before the crashing one always survive; the crashing one
      // survives exactly when it was committed.
      bool committed = std::string(point) != "before_commit";
      EXPECT_EQ(now, survived + static_cast<std::size_t>(hit - 1) + (committed ? 1 : 0));
      survived = now;
    }
  }
}

// A kill while a large line is being written leaves its first part on disk
// without a line feed. The next start-up cuts it back and writes the event
// whole; later changes follow on lines of their own and the journal verifies.
TEST_F(AuditCrashTest, AKillDuringALargeAppendLeavesNoTornLine) {
  ASSERT_TRUE(exited_cleanly(run({"run", "2"})));
  const fs::path journal = data_ / ".audit-journal" / "audit-journal.jsonl";
  const std::string whole = read_file(journal);
  constexpr std::size_t kPad = 8 * 1024 * 1024;
  ASSERT_TRUE(killed(run({"run", "1", std::to_string(kPad)}, "mid_line_write:1")));
  const std::string torn = read_file(journal);
  ASSERT_GT(torn.size(), whole.size() + kPad / 4) << "the line was not partly written";
  ASSERT_EQ(torn.compare(0, whole.size(), whole), 0);
  ASSERT_NE(torn.back(), '\n');

  recover();
  const std::string repaired = read_file(journal);
  EXPECT_EQ(repaired.compare(0, whole.size(), whole), 0) << "the whole lines stay as they were";
  EXPECT_EQ(repaired.back(), '\n');
  ASSERT_TRUE(exited_cleanly(run({"run", "2"})));
  EXPECT_EQ(expect_consistent(data_), 5u);
}

TEST_F(AuditCrashTest, ACrashDuringTheStartUpRepairIsRepairedByTheNextOne) {
  ASSERT_TRUE(exited_cleanly(run({"run", "1"})));
  std::size_t survived = expect_consistent(data_);
  // The second change crashes after its commit; the start-up that picks up
  // its event crashes too, at a step that this repair goes through.
  const std::pair<const char*, const char*> crashes[] = {
      {"after_commit:2", "before_line_write:1"},
      {"after_commit:2", "after_line_write:1"},
      {"after_line_write:2", "before_state_rename:1"},
      {"before_state_rename:2", "before_mark:1"},
      {"before_mark:2", "before_mark:1"},
  };
  for (const auto& [in_run, in_recovery] : crashes) {
    SCOPED_TRACE(std::string(in_run) + " then " + in_recovery);
    ASSERT_TRUE(killed(run({"run", "2"}, in_run)));
    ASSERT_TRUE(killed(run({"recover"}, in_recovery)));
    recover();
    std::size_t now = expect_consistent(data_);
    EXPECT_EQ(now, survived + 2);
    survived = now;
  }
}

TEST_F(AuditCrashTest, KillsAtRandomMomentsNeverLoseOrRepeatAnEvent) {
  ASSERT_TRUE(exited_cleanly(run({"run", "1"})));
  std::size_t survived = expect_consistent(data_);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_ms(0, 400);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  int rounds = 0;
  while (rounds < 40 && std::chrono::steady_clock::now() < deadline) {
    int delay = delay_ms(random);
    SCOPED_TRACE("round " + std::to_string(rounds) + ", kill after " + std::to_string(delay) +
                 " ms");
    // The delay counts from the driver's first written line, not from its
    // start: under a sanitizer on a slow machine start-up alone can take
    // longer than the longest delay, and every kill would land before any
    // change, testing nothing.
    const fs::path journal = data_ / ".audit-journal" / "audit-journal.jsonl";
    const auto size_before = fs::file_size(journal);
    pid_t pid = start_driver(data_, {"run", "100000"}, "");
    const auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    while (fs::file_size(journal, ec) == size_before &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(pid, SIGKILL);
    int status = wait_for(pid);
    ASSERT_TRUE(killed(status)) << "driver ended on its own, status " << status;
    recover();
    std::size_t now = expect_consistent(data_);
    if (HasFatalFailure() || HasNonfatalFailure()) break;
    EXPECT_GE(now, survived);
    survived = now;
    ++rounds;
  }
  RecordProperty("rounds", rounds);
  RecordProperty("changes", static_cast<int>(survived));
  EXPECT_GT(survived, 1u) << "the driver made no progress between kills";
}

}  // namespace
}  // namespace pennaroy
