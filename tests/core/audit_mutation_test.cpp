// The audited change: domain write, audit row and outbox event commit together
// or not at all; the journal write after the commit is only ever a warning.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "audit/journal.h"
#include "audit/mutation.h"
#include "audit_test_support.h"
#include "base/log.h"
#include "store/savepoint.h"

namespace pennaroy {
namespace {

using namespace audit_test;

// Tests the audited change: a step closure makes the domain write and calls write_audit_row, which
// returns the journal event the mutation stores in audit_journal_outbox inside a savepoint.
// Releasing the outermost savepoint commits; only then is the event appended to the journal and
// the outbox row given an exported_at. A failure before the release rolls back the domain row, the
// audit row and the event and answers the failure's text. A failure to write the journal only logs
// a Warn on target app_lib, which the fixture's log sink collects in warnings_, and leaves the
// event pending for flush_pending_audit_journal_events in commit order. The tests also cover
// commit_audited_transaction, a transaction left open by someone else, and the event key and image
// formats.
class AuditMutationTest : public ::testing::Test {
 protected:
  // Each test gets its own migrated database, an items table for domain writes and an empty
  // journal folder.
  void SetUp() override {
    db_ = open_migrated(dir_.path() / "brackwold.sqlite3");
    ASSERT_TRUE(db_.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    journal_dir_ = dir_.path() / ".audit-journal";
    fs::create_directories(journal_dir_);
    journal_ = std::make_unique<AuditJournal>(journal_dir_);
    // Only warnings on target app_lib are kept, so counts of warnings_ are counts of pending
    // journal writes.
    set_log_sink([this](LogLevel level, std::string_view target, std::string_view message) {
      if (level == LogLevel::Warn && target == "app_lib") warnings_.emplace_back(message);
    });
  }
  void TearDown() override { set_log_sink(nullptr); }

  // An audited creation of one item, in the form the commands use.
  Status create_item(const std::string& name) {
    // The step inserts the item, uses its rowid as the entity id and returns write_audit_row's
    // event for the mutation to store.
    return commit_recoverable_audit_mutation(
        db_, *journal_, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
          PR_ASSIGN(Stmt st, conn.prepare("INSERT INTO items (name) VALUES (?1)"));
          PR_TRY(st.bind_all(name));
          PR_TRY(st.run());
          std::int64_t id = conn.last_insert_rowid();
          return write_audit_row(conn, {.action = "create",
                                        .entity_type = "item",
                                        .entity_id = id,
                                        .summary = "Item created: " + name,
                                        .after_json = audit_image({{"name", name}})});
        });
  }

  // The table name is spliced into the SQL, so only fixed names are passed.
  std::int64_t count(const std::string& table) {
    return count_rows(db_, "SELECT COUNT(*) FROM " + table);
  }
  // Checks the database and the journal file alike, so a rollback that leaves a journal line also
  // fails.
  void expect_nothing_stored() {
    EXPECT_EQ(count("items"), 0);
    EXPECT_EQ(count("audit_logs"), 0);
    EXPECT_EQ(count("audit_journal_outbox"), 0);
    EXPECT_FALSE(fs::exists(journal_dir_ / "audit-journal.jsonl"));
  }

  TempDir dir_;
  Db db_;
  fs::path journal_dir_;
  std::unique_ptr<AuditJournal> journal_;
  std::vector<std::string> warnings_;
};

TEST_F(AuditMutationTest, CommitsDomainRowAuditRowAndEventThenWritesTheJournal) {
  // A quote, a backslash and non-ASCII letters test that each layer escapes them once.
  ASSERT_TRUE(create_item("Ana \"Zoë\" \\ ñ"));

  EXPECT_EQ(count("items"), 1);
  // In SQLite, || with NULL yields NULL, so this exact text also proves before_json is an empty
  // string, not NULL.
  EXPECT_EQ(text_value(db_,
                       "SELECT action || '|' || entity_type || '|' || entity_id || '|' || summary "
                       "|| '|' || before_json || '|' || after_json FROM audit_logs"),
            "create|item|1|Item created: Ana \"Zoë\" \\ ñ||{\"name\":\"Ana \\\"Zoë\\\" \\\\ ñ\"}");
  EXPECT_EQ(text_value(db_,
                       "SELECT action || '|' || entity_type || '|' || entity_id || '|' || summary "
                       "|| '|' || before_json || '|' || after_json FROM audit_journal_outbox"),
            "create|item|1|Item created: Ana \"Zoë\" \\ ñ||{\"name\":\"Ana \\\"Zoë\\\" \\\\ ñ\"}");
  // Every outbox row has exported_at set once the journal write succeeded.
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"),
            0);
  std::string key = text_value(db_, "SELECT event_key FROM audit_journal_outbox");
  // Version-4 UUID form: lowercase hex in 8-4-4-4-12 groups, version digit 4, variant digit 8, 9,
  // a or b.
  EXPECT_TRUE(std::regex_match(
      key, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << key;

  // The journal must pass the integrity check and carry the same key as the outbox row.
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["eventKey"], key);
  EXPECT_EQ(lines[0]["beforeJson"], "");
  EXPECT_EQ(lines[0]["afterJson"], "{\"name\":\"Ana \\\"Zoë\\\" \\\\ ñ\"}");
  EXPECT_TRUE(warnings_.empty());
}

// Each way the change can fail before the release leaves nothing behind and
// answers the failure's own text.
TEST_F(AuditMutationTest, AFailureBeforeTheReleaseLeavesNoDomainRowAuditRowOrEvent) {
  // arrange damages the fresh database before the call; step is the closure under test;
  // expected_error is the exact answer.
  struct Case {
    const char* name;
    std::function<void(Db&)> arrange;
    AuditChangeStep step;
    std::string expected_error;
  };
  // Puts an item insert before each step, so every case has a domain row that must be rolled back.
  auto insert_then = [](std::function<Result<DurableAuditJournalEvent>(Db&)> rest) {
    return [rest](Db& conn) -> Result<DurableAuditJournalEvent> {
      PR_TRY(conn.exec("INSERT INTO items (name) VALUES ('x')"));
      return rest(conn);
    };
  };
  // An audit row with no images, for entity 1.
  auto audit_row = [](Db& conn) {
    return write_audit_row(
        conn,
        {.action = "create", .entity_type = "item", .entity_id = 1, .summary = "Item created: x"});
  };
  std::vector<Case> cases = {
      {"step's own message", [](Db&) {},
       insert_then([&](Db& conn) -> Result<DurableAuditJournalEvent> {
         PR_TRY(audit_row(conn));
         // Fails after both the item and the audit row were written.
         return fail("Username already exists.");
       }),
       "Username already exists."},
      {"trigger raising on the audit insert",
       [](Db& db) {
         // The trigger's RAISE message becomes the answered error.
         ASSERT_TRUE(
             db.exec("CREATE TRIGGER no_audit BEFORE INSERT ON audit_logs "
                     "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
       },
       insert_then(audit_row), "audit refused"},
      {"missing audit_logs table", [](Db& db) { ASSERT_TRUE(db.exec("DROP TABLE audit_logs")); },
       insert_then(audit_row), "no such table: audit_logs"},
      {"outbox insert failing",
       [](Db& db) {
         // The audit row is written, then the outbox insert is aborted, so both must vanish.
         ASSERT_TRUE(
             db.exec("CREATE TRIGGER no_outbox BEFORE INSERT ON audit_journal_outbox "
                     "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END"));
       },
       insert_then(audit_row), "outbox refused"},
      {"event key already in the outbox",
       [](Db& db) {
         // An exported row already holds key 'dup'; the step forces the same key, so the outbox
         // insert breaks the UNIQUE constraint and the count stays at 1.
         ASSERT_TRUE(
             db.exec("INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
                     "entity_id, summary, exported_at) VALUES ('dup', 'create', 'item', 9, "
                     "'old', CURRENT_TIMESTAMP)"));
       },
       insert_then([&](Db& conn) -> Result<DurableAuditJournalEvent> {
         PR_ASSIGN(auto event, audit_row(conn));
         event.event_key = "dup";
         return event;
       }),
       "UNIQUE constraint failed: audit_journal_outbox.event_key"},
  };
  // A fresh database per case, because arrange changes the schema.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Db db = open_migrated(dir.path() / "db.sqlite3");
    ASSERT_TRUE(db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    c.arrange(db);
    // Baseline, since the duplicate-key case starts with one outbox row.
    std::int64_t outbox_before = count_rows(db, "SELECT COUNT(*) FROM audit_journal_outbox");
    AuditJournal journal(dir.path() / ".audit-journal");
    auto st = commit_recoverable_audit_mutation(db, journal, c.step);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), c.expected_error);
    EXPECT_EQ(count_rows(db, "SELECT COUNT(*) FROM items"), 0);
    if (c.name != std::string("missing audit_logs table")) {
      EXPECT_EQ(count_rows(db, "SELECT COUNT(*) FROM audit_logs"), 0);
    }
    EXPECT_EQ(count_rows(db, "SELECT COUNT(*) FROM audit_journal_outbox"), outbox_before);
    EXPECT_FALSE(fs::exists(dir.path() / ".audit-journal" / "audit-journal.jsonl"));
    // The savepoint is gone: the connection is back in autocommit mode.
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
  }
}

TEST_F(AuditMutationTest, AStepThatThrowsIsRolledBackToo) {
  // A thrown exception still passes through the mutation, yet the savepoint is undone on the way
  // out.
  EXPECT_THROW((void)commit_recoverable_audit_mutation(
                   db_, *journal_,
                   [](Db& conn) -> Result<DurableAuditJournalEvent> {
                     (void)conn.exec("INSERT INTO items (name) VALUES ('x')");
                     throw std::runtime_error("boom");
                   }),
               std::runtime_error);
  expect_nothing_stored();
  EXPECT_TRUE(sqlite3_get_autocommit(db_.handle()));
  // The connection takes a normal change right afterwards.
  ASSERT_TRUE(create_item("after"));
  EXPECT_EQ(count("items"), 1);
}

// The release of the outermost savepoint is the commit, and a commit can fail
// with the transaction still open: on a full disk the journal cannot be
// written; here another connection's read keeps the database from being
// written. Whether the step had failed before or not, the change answers an
// error and leaves no transaction open, so the next change commits for real
// instead of nesting in a transaction that commits nothing.
TEST_F(AuditMutationTest, AReleaseThatFailsLeavesNoTransactionOpen) {
  struct Case {
    const char* name;
    bool step_fails;
    const char* expected_error;
  };
  // In the first case the step succeeds and the commit is locked out; in the second the step fails
  // and its own error is answered, not the release's.
  for (const Case& c : {Case{"the step's commit fails", false, "database is locked"},
                        Case{"the release after the step's failure fails", true, "step refused"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "db.sqlite3";
    Db db = open_migrated(path);
    ASSERT_TRUE(db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    // Fails at once instead of waiting for the other connection.
    sqlite3_busy_timeout(db.handle(), 0);  // "locked" at once rather than after a wait
    AuditJournal journal(dir.path() / ".audit-journal");
    auto reader = Db::open(path);
    ASSERT_TRUE(reader) << reader.error();
    // The other connection holds a read inside an open transaction, which keeps this connection's
    // commit from writing.
    ASSERT_TRUE(reader->exec("BEGIN; SELECT COUNT(*) FROM items;"));

    auto st = commit_recoverable_audit_mutation(
        db, journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
          PR_TRY(conn.exec("INSERT INTO items (name) VALUES ('lost')"));
          PR_ASSIGN(auto event, write_audit_row(conn, {.action = "create",
                                                       .entity_type = "item",
                                                       .entity_id = 1,
                                                       .summary = "Item created: lost"}));
          if (c.step_fails) return fail("step refused");
          return event;
        });
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), c.expected_error);
    // Even with the commit failed, the connection is back outside any transaction.
    EXPECT_FALSE(db.in_transaction());

    // Lets the next change commit; had a transaction been left open, 'kept' would only nest in it
    // and never reach the file.
    ASSERT_TRUE(reader->exec("COMMIT"));
    ASSERT_TRUE(commit_recoverable_audit_mutation(
        db, journal, [](Db& conn) -> Result<DurableAuditJournalEvent> {
          PR_TRY(conn.exec("INSERT INTO items (name) VALUES ('kept')"));
          return write_audit_row(conn, {.action = "create",
                                        .entity_type = "item",
                                        .entity_id = conn.last_insert_rowid(),
                                        .summary = "Item created: kept"});
        }));
    EXPECT_FALSE(db.in_transaction());
    // What another connection sees is what was committed.
    EXPECT_EQ(text_value(*reader, "SELECT group_concat(name) FROM items"), "kept");
    EXPECT_EQ(count_rows(*reader, "SELECT COUNT(*) FROM audit_logs"), 1);
    EXPECT_EQ(count_rows(*reader, "SELECT COUNT(*) FROM audit_journal_outbox"), 1);
    // Only the committed change reaches the journal.
    EXPECT_EQ(expect_sound_journal(dir.path() / ".audit-journal").size(), 1u);
  }
}

// No change is made inside a transaction it did not open: its release would
// commit nothing, yet the change would be answered as saved and journalled.
// Nothing answered as saved is ever left in such a transaction, so it is
// rolled back first; both procedures (the savepoint and the plain
// transaction) do so.
TEST_F(AuditMutationTest, ATransactionLeftOpenIsRolledBackBeforeTheNextChange) {
  // Same item creation through the plain-transaction procedure, with enqueue_audit_row queuing the
  // event.
  auto item_in_transaction = [this](const std::string& name) {
    return commit_audited_transaction(db_, *journal_, "pending: ", [&](Db& conn) -> Status {
      PR_ASSIGN(Stmt st, conn.prepare("INSERT INTO items (name) VALUES (?1)"));
      PR_TRY(st.bind_all(name));
      PR_TRY(st.run());
      return enqueue_audit_row(conn, {.action = "create",
                                      .entity_type = "item",
                                      .entity_id = conn.last_insert_rowid(),
                                      .summary = "Item created: " + name});
    });
  };
  // An open transaction with an uncommitted 'stray' row; the change must roll it back before
  // starting, so 'stray' never lands.
  ASSERT_TRUE(db_.exec("BEGIN; INSERT INTO items (name) VALUES ('stray');"));
  ASSERT_TRUE(create_item("in a savepoint"));
  EXPECT_FALSE(db_.in_transaction());
  // The same stray transaction, this time before the plain-transaction procedure.
  ASSERT_TRUE(db_.exec("BEGIN; INSERT INTO items (name) VALUES ('stray');"));
  ASSERT_TRUE(item_in_transaction("in a transaction"));
  EXPECT_FALSE(db_.in_transaction());

  // A second connection sees only committed rows, proving both strays were rolled back and both
  // changes committed.
  auto other = Db::open(dir_.path() / "brackwold.sqlite3");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(text_value(*other, "SELECT group_concat(name, '|') FROM items"),
            "in a savepoint|in a transaction");
  EXPECT_EQ(count_rows(*other, "SELECT COUNT(*) FROM audit_logs"), 2);
  EXPECT_EQ(expect_sound_journal(journal_dir_).size(), 2u);
}

// A transaction left open that cannot be rolled back (here an authorizer
// refuses the ROLLBACK) refuses every change with a text that says so, rather
// than take changes it would lose; once it can be closed, changes are saved.
TEST_F(AuditMutationTest, AChangeIsRefusedWhileATransactionLeftOpenCannotBeClosed) {
  // An open transaction with an uncommitted row, which this test then keeps from being rolled
  // back.
  ASSERT_TRUE(db_.exec("BEGIN; INSERT INTO items (name) VALUES ('stray');"));
  // Denies only the ROLLBACK statement; every other action is allowed.
  auto refuse_rollback = [](void*, int action, const char* word, const char*, const char*,
                            const char*) {
    return action == SQLITE_TRANSACTION && std::string_view(word) == "ROLLBACK" ? SQLITE_DENY
                                                                                : SQLITE_OK;
  };
  sqlite3_set_authorizer(db_.handle(), refuse_rollback, nullptr);
  auto refused = create_item("lost");
  ASSERT_FALSE(refused);
  // The change is refused with the open-transaction text instead of running inside a transaction
  // it cannot close.
  EXPECT_EQ(refused.error(), kTransactionLeftOpenText);
  // With the authorizer gone, the next change rolls back the stray and commits.
  sqlite3_set_authorizer(db_.handle(), nullptr, nullptr);

  ASSERT_TRUE(create_item("kept"));
  EXPECT_FALSE(db_.in_transaction());
  auto other = Db::open(dir_.path() / "brackwold.sqlite3");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(text_value(*other, "SELECT group_concat(name) FROM items"), "kept");
  EXPECT_EQ(count_rows(*other, "SELECT COUNT(*) FROM audit_logs"), 1);
  EXPECT_EQ(expect_sound_journal(journal_dir_).size(), 1u);
}

TEST_F(AuditMutationTest, AFailedJournalWriteIsOnlyAWarningAndTheEventWaitsInOrder) {
  ASSERT_TRUE(create_item("first"));
  // A state file that does not parse blocks every append.
  write_file(journal_dir_ / "journal-state.json", "");
  // Both changes commit even though their journal appends fail.
  ASSERT_TRUE(create_item("second"));
  ASSERT_TRUE(create_item("third"));

  EXPECT_EQ(count("items"), 3);
  EXPECT_EQ(count("audit_logs"), 3);
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"),
            2);
  // One warning per change whose journal write failed.
  ASSERT_EQ(warnings_.size(), 2u);
  // The rest of the warning is the append's own error.
  EXPECT_TRUE(warnings_[0].starts_with(
      "Audit journal synchronization remains pending after a committed accounting change: "))
      << warnings_[0];
  EXPECT_EQ(journal_lines(journal_dir_).size(), 1u);

  // Repaired by hand: the next flush writes the waiting events in commit order.
  auto first = nlohmann::json::parse(journal_lines(journal_dir_)[0]);
  write_file(journal_dir_ / "journal-state.json",
             "{\"sequence\":1,\"lastHash\":" + quote(first["entryHash"].get<std::string>()) + "}");
  // The flush writes the two waiting events in commit order and marks them exported.
  ASSERT_TRUE(flush_pending_audit_journal_events(db_, *journal_));
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["summary"], "Item created: second");
  EXPECT_EQ(lines[2]["summary"], "Item created: third");
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"),
            0);
}

TEST_F(AuditMutationTest, AnUnusableJournalFolderLeavesTheChangeCommittedAndPending) {
  // A plain file where the folder should be: nothing can be written there
  // (whatever the user's privileges).
  fs::remove_all(journal_dir_);
  // Writing a file at the folder's path leaves no folder to write into.
  write_file(journal_dir_, "not a folder");
  ASSERT_TRUE(create_item("one"));
  ASSERT_TRUE(create_item("two"));
  EXPECT_EQ(count("items"), 2);
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"),
            2);
  // Each change commits and warns once; both events wait unexported.
  EXPECT_EQ(warnings_.size(), 2u);

  // With a real folder back, the flush writes both waiting events in order.
  fs::remove(journal_dir_);
  fs::create_directories(journal_dir_);
  ASSERT_TRUE(flush_pending_audit_journal_events(db_, *journal_));
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["summary"], "Item created: one");
  EXPECT_EQ(lines[1]["summary"], "Item created: two");
}

TEST_F(AuditMutationTest, APoisonedJournalLockIsOnlyAWarning) {
  {
    // Poisons the journal's lock; the guard is released when the block ends.
    auto guard = journal_->lock();
    ASSERT_TRUE(guard);
    guard->poison();
  }
  // The change still commits; the journal write fails on the poisoned lock.
  ASSERT_TRUE(create_item("x"));
  ASSERT_EQ(warnings_.size(), 1u);
  // The warning is the fixed prefix followed by the lock's error text.
  EXPECT_EQ(warnings_[0],
            "Audit journal synchronization remains pending after a committed accounting change: "
            "poisoned lock: another task failed inside");
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"),
            1);
}

TEST_F(AuditMutationTest, AuditRowsLeaveAbsentImagesToTheColumnDefault) {
  // write_audit_row with two extra images: the audit row keeps empty images while the event
  // carries them.
  ASSERT_TRUE(commit_recoverable_audit_mutation(
      db_, *journal_, [](Db& conn) -> Result<DurableAuditJournalEvent> {
        // A row without images whose event carries them (the user commands),
        // and caller-given words that are bound, not spliced (save_text_file).
        PR_ASSIGN(auto event, write_audit_row(conn,
                                              {.action = "deactivate",
                                               .entity_type = "user",
                                               .entity_id = 4,
                                               .summary = "User deactivated: Ana (ana)"},
                                              "{\"isActive\":true}", "{\"isActive\":false}"));
        return event;
      }));
  ASSERT_TRUE(commit_recoverable_audit_mutation(
      db_, *journal_, [](Db& conn) -> Result<DurableAuditJournalEvent> {
        // Quotes and SQL-like text in the caller's words are stored verbatim, because they are
        // bound as parameters.
        return write_audit_row(conn, {.action = "ex'port",
                                      .entity_type = "audit log');--",
                                      .entity_id = -7,
                                      .summary = "CSV"});
      }));
  // Both audit rows have empty images, the first even though its event had images.
  EXPECT_EQ(count_rows(db_,
                       "SELECT COUNT(*) FROM audit_logs WHERE before_json = '' AND "
                       "after_json = ''"),
            2);
  EXPECT_EQ(text_value(db_,
                       "SELECT action || '|' || entity_type || '|' || entity_id FROM "
                       "audit_logs WHERE id = 2"),
            "ex'port|audit log');--|-7");
  auto lines = expect_sound_journal(journal_dir_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["beforeJson"], "{\"isActive\":true}");
  EXPECT_EQ(lines[0]["afterJson"], "{\"isActive\":false}");
  // A negative entity id and the odd entity type reach the journal unchanged.
  EXPECT_EQ(lines[1]["entityId"], -7);
  EXPECT_EQ(lines[1]["entityType"], "audit log');--");
}

TEST_F(AuditMutationTest, EveryEventGetsItsOwnKeyAndAStepCanCarryAValueOut) {
  // The step returns an AuditedChange whose value becomes the mutation's result on success.
  auto rename = [&](const std::string& name) {
    return commit_recoverable_audit_mutation(
        db_, *journal_, [&](Db& conn) -> Result<AuditedChange<std::string>> {
          PR_ASSIGN(Stmt st, conn.prepare("UPDATE items SET name = ?1 WHERE id = 1"));
          PR_TRY(st.bind_all(name));
          PR_TRY(st.run());
          PR_ASSIGN(auto event, write_audit_row(conn, {.action = "update",
                                                       .entity_type = "item",
                                                       .entity_id = 1,
                                                       .summary = "Item updated",
                                                       .before_json = "{}",
                                                       .after_json = "{}"}));
          return AuditedChange<std::string>{"renamed to " + name, std::move(event)};
        });
  };
  ASSERT_TRUE(create_item("a"));
  auto first = rename("b");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "renamed to b");
  ASSERT_TRUE(rename("c"));
  // One creation and two renames give three outbox rows, each with a different key.
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(DISTINCT event_key) FROM audit_journal_outbox"), 3);

  // A failed step answers its own text for this result type as well.
  auto failed = commit_recoverable_audit_mutation(
      db_, *journal_, [&](Db&) -> Result<AuditedChange<int>> { return fail("nope"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "nope");
}

TEST(AuditEventTest, MadeEventsCopyTheirValuesAndDrawFreshVersion4Keys) {
  // Two events made with the same values still get different keys.
  auto a =
      DurableAuditJournalEvent::make("void", "donation", 3, "Donation voided: x", "{\"a\":1}", "");
  auto b = DurableAuditJournalEvent::make("void", "donation", 3, "Donation voided: x", "", "");
  EXPECT_NE(a.event_key, b.event_key);
  EXPECT_EQ(a.action, "void");
  EXPECT_EQ(a.entity_type, "donation");
  EXPECT_EQ(a.entity_id, 3);
  EXPECT_EQ(a.before_json, "{\"a\":1}");
  EXPECT_EQ(a.after_json, "");
  // 36 characters with the version digit at index 14 (8 + 1 + 4 + 1), as in a version-4 UUID.
  EXPECT_EQ(a.event_key.size(), 36u);
  EXPECT_EQ(a.event_key[14], '4');
}

TEST(AuditImageTest, ImagesAreCompactWithKeysInByteOrderAndRawUtf8) {
  nlohmann::json image = {
      {"name", "Fondo\tñ"}, {"amountCents", 1250}, {"Zeta", true}, {"account", "Caja \"chica\""}};
  // Keys are ordered by bytes, so "Zeta" (Z is 0x5A) comes before lowercase keys (a is 0x61); the
  // output is compact, escapes the tab and quotes and keeps ñ as raw UTF-8.
  EXPECT_EQ(audit_image(image),
            "{\"Zeta\":true,\"account\":\"Caja \\\"chica\\\"\",\"amountCents\":1250,\"name\":"
            "\"Fondo\\tñ\"}");
}

}  // namespace
}  // namespace pennaroy
