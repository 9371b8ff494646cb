// The flush: pending outbox events go to the journal in commit order; a line
// already written is recognised by its key and repaired instead of repeated;
// contradictions between the file and the state are refused.
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audit/journal.h"
#include "audit_test_support.h"

namespace pennaroy {
namespace {

using namespace audit_test;

class AuditFlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = open_migrated(dir_.path() / "brackwold.sqlite3");
    journal_dir_ = dir_.path() / ".audit-journal";
    fs::create_directories(journal_dir_);
  }

  void add_pending(const std::string& key, const std::string& summary) {
    auto st = db_.prepare(
        "INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
        "entity_id, summary, before_json, after_json) VALUES (?1, 'update', "
        "'fund', 5, ?2, '{\"name\":\"Old\"}', '{\"name\":\"Ñew\"}')");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->bind_all(key, summary));
    ASSERT_TRUE(st->run());
  }
  // Writes a line for the event as the append does (the crash left its row pending).
  void write_line_for(const std::string& key, const std::string& summary) {
    ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(journal_dir_, "update", "fund", 5,
                                                           summary, "{\"name\":\"Old\"}",
                                                           "{\"name\":\"Ñew\"}", key));
  }
  std::vector<std::string> pending_keys() {
    std::vector<std::string> keys;
    auto st = db_.prepare(
        "SELECT event_key FROM audit_journal_outbox WHERE exported_at IS NULL ORDER BY id");
    while (*st->step()) keys.push_back(*st->col_text(0));
    return keys;
  }
  Status flush() { return flush_pending_audit_journal_events_to_dir(db_, journal_dir_); }
  fs::path journal_file() const { return journal_dir_ / "audit-journal.jsonl"; }
  fs::path state_file() const { return journal_dir_ / "journal-state.json"; }
  ino_t inode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
  }

  TempDir dir_;
  Db db_;
  fs::path journal_dir_;
};

TEST_F(AuditFlushTest, NothingPendingTouchesNothingEvenADamagedJournal) {
  write_file(journal_file(), "not json\n");
  ASSERT_TRUE(flush());
  EXPECT_EQ(read_file(journal_file()), "not json\n");
  EXPECT_FALSE(fs::exists(state_file()));
}

TEST_F(AuditFlushTest, PendingEventsAreAppendedInCommitOrderAndMarked) {
  add_pending("k1", "first");
  add_pending("k2", "second");
  ASSERT_TRUE(flush());
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["eventKey"], "k1");
  EXPECT_EQ(lines[1]["eventKey"], "k2");
  EXPECT_EQ(lines[1]["afterJson"], "{\"name\":\"Ñew\"}");
  EXPECT_TRUE(pending_keys().empty());
  EXPECT_EQ(count_rows(db_,
                       "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at "
                       "GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] *'"),
            2);
  // A second flush has nothing left to do.
  ASSERT_TRUE(flush());
  EXPECT_EQ(journal_lines(journal_dir_).size(), 2u);
}

TEST_F(AuditFlushTest, AJournalOfBlankLinesGetsTheEventAppended) {
  write_file(journal_file(), "\n   \n\r\n");
  add_pending("k1", "first");
  ASSERT_TRUE(flush());
  auto text = read_file(journal_file());
  auto lines = split_journal_lines(text);
  ASSERT_EQ(lines.size(), 4u);
  auto entry = nlohmann::json::parse(lines[3]);
  EXPECT_EQ(entry["eventKey"], "k1");
  EXPECT_EQ(entry["sequence"], 1);
  EXPECT_TRUE(pending_keys().empty());
}

// The line reached the file but the state file or the mark did not follow.
TEST_F(AuditFlushTest, ALineAlreadyWrittenIsNotWrittenTwiceAndTheStateCatchesUp) {
  enum class State { OneBehind, Missing, Current };
  for (bool without_feed : {false, true})
    for (State state : {State::OneBehind, State::Missing, State::Current}) {
      SCOPED_TRACE(static_cast<int>(state) + (without_feed ? 10 : 0));
      TempDir dir;
      db_ = open_migrated(dir.path() / "db.sqlite3");
      journal_dir_ = dir.path() / "journal";
      // A restore's entry without key first: it never matches but passes the walk.
      ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(
          journal_dir_, "restore", "backup", 0, "Local backup restored", "", "{}", std::nullopt));
      std::string state_before = read_file(state_file());
      add_pending("k2", "second");
      write_line_for("k2", "second");
      if (state == State::OneBehind) write_file(state_file(), state_before);
      if (state == State::Missing) fs::remove(state_file());
      if (without_feed) {
        // The line was written whole but for its line feed: it is ended, and
        // its key is then found like any other.
        std::string text = read_file(journal_file());
        text.pop_back();
        write_file(journal_file(), text);
      }
      ino_t inode_before = inode(state_file());

      ASSERT_TRUE(flush());
      auto lines = expect_sound_journal(journal_dir_);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1]["eventKey"], "k2");
      EXPECT_TRUE(pending_keys().empty());
      if (state == State::Current) {
        EXPECT_EQ(inode(state_file()), inode_before);
      }
    }
}

// Two exported events, the file's last line feed lost and the state file
// gone (a hand copy, a damaged disk): the next change must not cut the
// second line, the only copy of a committed event. Its line is ended and
// the new event follows it.
TEST_F(AuditFlushTest, AWholeLastLineWithoutItsFeedIsNeverCut) {
  add_pending("k1", "first");
  add_pending("k2", "second");
  ASSERT_TRUE(flush());
  const std::string two_lines = read_file(journal_file());
  write_file(journal_file(), two_lines.substr(0, two_lines.size() - 1));
  fs::remove(state_file());

  add_pending("k3", "third");
  ASSERT_TRUE(flush());
  const std::string after = read_file(journal_file());
  EXPECT_EQ(after.compare(0, two_lines.size(), two_lines), 0) << after;
  auto lines = split_journal_lines(after);
  ASSERT_EQ(lines.size(), 3u) << after;
  EXPECT_EQ(nlohmann::json::parse(lines[1])["eventKey"], "k2");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["eventKey"], "k3");
  EXPECT_TRUE(pending_keys().empty());
}

TEST_F(AuditFlushTest, ContradictionsBetweenFileAndStateAreRefusedAndTheRowWaits) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>& lines, AuditJournalStateSnapshot& state)> damage;
    std::string error;
  };
  auto edit = [](std::string& line, const char* key, nlohmann::json value) {
    auto v = nlohmann::json::parse(line);
    v[key] = value;
    line = expected_line_text(v);
  };
  std::vector<Case> cases = {
      {"earlier line edited", [&](auto& lines, auto&) { edit(lines[0], "summary", "edited"); },
       kJournalInvalidDataText},
      {"sequence skipped", [&](auto& lines, auto&) { lines.erase(lines.begin() + 1); },
       kJournalInvalidDataText},
      {"link broken", [&](auto& lines, auto&) { edit(lines[1], "previousHash", "00"); },
       kJournalInvalidDataText},
      {"state ahead of the file", [&](auto&, auto& state) { state.sequence = 9; },
       kJournalMissingEntriesText},
      {"state hash differs", [&](auto&, auto& state) { state.last_hash = std::string(64, 'a'); },
       kJournalStateHashConflictText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    db_ = open_migrated(dir.path() / "db.sqlite3");
    journal_dir_ = dir.path() / "journal";
    write_line_for("k1", "one");
    write_line_for("k2", "two");
    add_pending("k3", "three");
    write_line_for("k3", "three");
    auto lines = journal_lines(journal_dir_);
    auto state = *read_audit_journal_state(journal_dir_);
    c.damage(lines, state);
    write_journal_lines(journal_dir_, lines);
    ASSERT_TRUE(write_audit_journal_state(journal_dir_, state));
    std::string file_before = read_file(journal_file());

    auto st = flush();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), c.error);
    EXPECT_EQ(pending_keys(), std::vector<std::string>{"k3"});
    EXPECT_EQ(read_file(journal_file()), file_before);
  }
}

TEST_F(AuditFlushTest, ALineThatDoesNotParseStopsTheFlush) {
  // Ahead of the matching line, and (with no match at all) anywhere in the file.
  for (bool key_in_file : {true, false}) {
    SCOPED_TRACE(key_in_file);
    TempDir dir;
    db_ = open_migrated(dir.path() / "db.sqlite3");
    journal_dir_ = dir.path() / "journal";
    write_line_for("k0", "zero");
    add_pending("k1", "one");
    if (key_in_file) write_line_for("k1", "one");
    auto lines = journal_lines(journal_dir_);
    lines.insert(lines.begin(), "{\"sequence\":");
    write_journal_lines(journal_dir_, lines);
    std::string before = read_file(journal_file());

    auto st = flush();
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().find("invalid JSON"), std::string::npos) << st.error();
    EXPECT_EQ(read_file(journal_file()), before);
    EXPECT_EQ(pending_keys(), std::vector<std::string>{"k1"});
  }
}

TEST_F(AuditFlushTest, KeysAreReadAgainWhenTheFileChangesBehindTheProgram) {
  // The program keeps the file's keys between flushes; a file changed by
  // anything else must be read again, or a written line would be repeated
  // or a damaged one missed.
  write_line_for("k0", "zero");
  add_pending("k1", "one");
  ASSERT_TRUE(flush());  // reads the keys, then appends k1

  // k2's line is written by another copy of the journal and copied in; the
  // state file stays one entry behind.
  add_pending("k2", "two");
  TempDir other;
  fs::copy(journal_dir_, other.path() / "journal");
  ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(other.path() / "journal", "update", "fund",
                                                         5, "two", "{\"name\":\"Old\"}",
                                                         "{\"name\":\"Ñew\"}", "k2"));
  fs::copy_file(other.path() / "journal" / "audit-journal.jsonl", journal_file(),
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(flush());
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2]["eventKey"], "k2");
  EXPECT_EQ(read_audit_journal_state(journal_dir_)->sequence, 3u);
  EXPECT_TRUE(pending_keys().empty());

  // A line damaged by hand (a new file in its place) stops the next flush.
  add_pending("k3", "three");
  auto text = journal_lines(journal_dir_);
  text[1] = "{\"sequence\":";
  fs::remove(journal_file());
  write_journal_lines(journal_dir_, text);
  auto st = flush();
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().find("invalid JSON"), std::string::npos) << st.error();
  EXPECT_EQ(pending_keys(), std::vector<std::string>{"k3"});

  // Keys written by this program are found without reading the file again,
  // in any folder: two folders keep their keys apart.
  TempDir second;
  const fs::path second_dir = second.path() / "journal";
  ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(second_dir, "create", "fund", 1, "a", "",
                                                         "", "k3"));
  Db db2 = open_migrated(second.path() / "db.sqlite3");
  auto row = db2.prepare(
      "INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
      "entity_id, summary) VALUES ('k3', 'create', 'fund', 1, 'a')");
  ASSERT_TRUE(row->run());
  ASSERT_TRUE(flush_pending_audit_journal_events_to_dir(db2, second_dir));
  EXPECT_EQ(journal_lines(second_dir).size(), 1u) << "k3 is already in the second folder";
  EXPECT_EQ(pending_keys(), std::vector<std::string>{"k3"}) << "and still pending in the first";
}

TEST_F(AuditFlushTest, KeysReadInTheBackgroundAtStartServeTheFirstFlush) {
  // At start-up the keys of a long journal are read in the background while
  // the first flush may already be running; stopped halfway (the program
  // closing), nothing half-read may serve a later flush.
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    TempDir dir;
    db_ = open_migrated(dir.path() / "db.sqlite3");
    journal_dir_ = dir.path() / "journal";
    fs::create_directories(journal_dir_);
    constexpr int kLines = 5000;
    std::vector<std::string> text;
    AuditJournalEntry e;
    for (int i = 1; i <= kLines; ++i) {
      e.sequence = static_cast<std::uint64_t>(i);
      e.created_at_unix = 1'700'000'000 + static_cast<std::uint64_t>(i);
      e.action = "create";
      e.entity_type = "donation";
      e.entity_id = i;
      e.summary = "Donation created";
      e.after_json = "{\"amountCents\":" + std::to_string(i) + "}";
      e.previous_hash = e.entry_hash;
      e.event_key = "key-" + std::to_string(i);
      e.entry_hash = audit_journal_entry_hash(e);
      text.push_back(audit_journal_line_text(e));
    }
    write_journal_lines(journal_dir_, text);
    ASSERT_TRUE(write_audit_journal_state(journal_dir_, {e.sequence, e.entry_hash}));
    // The last line's event is still pending (a kill before its row was
    // marked), and a new one is not written yet.
    add_pending("key-" + std::to_string(kLines), "Donation created");
    add_pending("fresh", "new");

    AuditJournal journal(journal_dir_);
    std::atomic<bool> stop{stopped};
    std::thread preload([&] { preload_journal_event_keys(journal, stop); });
    Status flushed = flush_pending_audit_journal_events(db_, journal);
    preload.join();
    ASSERT_TRUE(flushed) << flushed.error();

    auto lines = expect_sound_journal(journal_dir_);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines) + 1);
    EXPECT_EQ(lines.back()["eventKey"], "fresh");
    EXPECT_TRUE(pending_keys().empty());
  }
}

TEST_F(AuditFlushTest, RowsBeforeAFailureStayExportedAndLaterRowsWait) {
  // k2's line is in the file, but an earlier line was edited: the append for
  // k1 goes through (appends trust the state), the repair for k2 refuses.
  write_line_for("k2", "two");
  auto lines = journal_lines(journal_dir_);
  auto v = nlohmann::json::parse(lines[0]);
  v["summary"] = "tampered";
  lines[0] = expected_line_text(v);
  write_journal_lines(journal_dir_, lines);
  add_pending("k1", "one");
  add_pending("k2", "two");
  add_pending("k3", "three");

  auto st = flush();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), kJournalInvalidDataText);
  EXPECT_EQ(pending_keys(), (std::vector<std::string>{"k2", "k3"}));
  EXPECT_EQ(journal_lines(journal_dir_).size(), 2u);
}

TEST_F(AuditFlushTest, ThePoisonedLockAndDatabaseErrorsAreAnswered) {
  add_pending("k1", "one");
  AuditJournal journal(journal_dir_);
  {
    auto guard = journal.lock();
    guard->poison();
  }
  auto st = flush_pending_audit_journal_events(db_, journal);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "poisoned lock: another task failed inside");
  EXPECT_FALSE(fs::exists(journal_file()));

  AuditJournal fresh(journal_dir_);
  ASSERT_TRUE(flush_pending_audit_journal_events(db_, fresh));
  EXPECT_EQ(journal_lines(journal_dir_).size(), 1u);

  ASSERT_TRUE(db_.exec("DROP TABLE audit_journal_outbox"));
  st = flush();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "no such table: audit_journal_outbox");
}

}  // namespace
}  // namespace pennaroy
