// Reading the audit trail: the audit-log list and the journal integrity check
// with its problem texts (tampering: edited, removed and swapped lines, a
// stale state file).
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access/sessions.h"
#include "audit/audit_log.h"
#include "audit/journal.h"
#include "audit_test_support.h"
#include "base/clock.h"
#include "host/dispatch.h"

namespace pennaroy {
namespace {

using namespace audit_test;

// Tests the audit journal integrity check and the two audit commands. AuditIntegrityTest pins the
// clock to kNow and gives each test a journal folder in a temporary directory. Each test writes a
// sound journal through the keyed append, then edits the journal file or the state file and
// compares the check's problem texts, counts and JSON text. AuditCommandsTest builds an AppState
// over a migrated SQLite database and that journal folder, and opens one Admin session and one
// Viewer session. It calls the commands through command_handler, checking list_audit_logs output
// and that verify_audit_journal_integrity needs Admin and writes pending outbox events before
// checking.
constexpr std::int64_t kNow = 1750000000;

// Fixture for the integrity check; journal_dir_ is reassigned per case by the tampering test, so
// the helpers always work on whatever folder it points to.
class AuditIntegrityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock makes checked_at_unix predictable; TearDown removes it so later tests see the
    // real clock.
    set_clock_source_for_testing([] { return kNow; });
    journal_dir_ = dir_.path() / ".audit-journal";
    fs::create_directories(journal_dir_);
  }
  void TearDown() override { set_clock_source_for_testing(nullptr); }

  // Appends count events whose sequences continue from what the folder already holds: two calls
  // with 2 and then 1 give sequences 1, 2, 3.
  void write_sound_journal(int count) {
    for (int i = 1; i <= count; ++i) {
      // An ASSERT inside a void helper returns from the helper only; the calling test keeps
      // running with a shorter journal.
      ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(
          journal_dir_, "create", "donation", i, "Donation created: " + std::to_string(i), "",
          "{\"amountCents\":" + std::to_string(i * 100) + "}", "key-" + std::to_string(i)));
    }
  }
  // Fails the test on an error result but still returns a default result, so the caller's
  // expectations run and report too.
  AuditJournalIntegrityResult check() {
    auto r = check_audit_journal_integrity(journal_dir_);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : AuditJournalIntegrityResult{};
  }
  fs::path journal_file() const { return journal_dir_ / "audit-journal.jsonl"; }

  TempDir dir_;
  fs::path journal_dir_;
};

TEST_F(AuditIntegrityTest, EmptyJournalsAreValid) {
  // No files at all (a fresh installation), then an empty journal file.
  for (bool empty_file : {false, true}) {
    // The first pass has no journal file at all; the second writes an empty one, and both must
    // read as an empty, valid journal.
    if (empty_file) write_file(journal_file(), "");
    auto r = check();
    EXPECT_TRUE(r.is_valid);
    EXPECT_EQ(r.total_entries, 0u);
    EXPECT_EQ(r.last_sequence, 0u);
    EXPECT_EQ(r.last_hash, "");
    EXPECT_EQ(r.state_sequence, 0u);
    EXPECT_EQ(r.state_last_hash, "");
    // The check stamps its time from the pinned clock.
    EXPECT_EQ(r.checked_at_unix, static_cast<std::uint64_t>(kNow));
    EXPECT_TRUE(r.problems.empty());
  }
}

TEST_F(AuditIntegrityTest, AMissingJournalFileWithAStateIsReported) {
  // The state claims 5 entries ending in hash "abc" while no journal file exists.
  ASSERT_TRUE(write_audit_journal_state(journal_dir_, {5, "abc"}));
  auto r = check();
  EXPECT_FALSE(r.is_valid);
  EXPECT_EQ(r.problems, std::vector<std::string>{
                            "Journal file is missing, but journal state expects entries."});
  // The state's values are still reported as read, while the journal side stays at zero.
  EXPECT_EQ(r.state_sequence, 5u);
  EXPECT_EQ(r.state_last_hash, "abc");
  EXPECT_EQ(r.last_sequence, 0u);
}

TEST_F(AuditIntegrityTest, ASoundJournalIsValidAndItsJsonHasTheRecordShape) {
  write_sound_journal(3);
  auto r = check();
  EXPECT_TRUE(r.is_valid);
  EXPECT_EQ(r.total_entries, 3u);
  EXPECT_EQ(r.last_sequence, 3u);
  // The third raw line's entryHash is what the check must report as the chain's end.
  auto last = nlohmann::json::parse(journal_lines(journal_dir_)[2]);
  EXPECT_EQ(r.last_hash, last["entryHash"]);
  EXPECT_EQ(r.state_last_hash, r.last_hash);
  // Pins the exact field order and compact form of the result JSON, including an empty problems
  // array.
  EXPECT_EQ(to_json_text(r),
            "{\"isValid\":true,\"totalEntries\":3,\"lastSequence\":3,"
            "\"lastHash\":\"" +
                r.last_hash +
                "\",\"stateSequence\":3,"
                "\"stateLastHash\":\"" +
                r.last_hash + "\",\"checkedAtUnix\":" + std::to_string(kNow) + ",\"problems\":[]}");

  // Blank lines, CRLF endings and a missing final line feed change nothing.
  auto lines = journal_lines(journal_dir_);
  write_file(journal_file(), lines[0] + "\r\n\n   \n" + lines[1] + "\r\n" + lines[2]);
  r = check();
  EXPECT_TRUE(r.is_valid) << ::testing::PrintToString(r.problems);
  EXPECT_EQ(r.last_sequence, 3u);
}

// Each kind of damage with the exact problems, in the order found.
TEST_F(AuditIntegrityTest, TamperingIsReportedWithItsProblemTexts) {
  // file builds the damaged text from the three sound lines; stale_state puts back the state saved
  // after two appends; problems are matched as prefixes; last_sequence is also the expected
  // total_entries.
  struct Case {
    const char* name;
    std::function<std::string(const std::vector<std::string>& lines)> file;  // from sound lines
    bool stale_state;
    std::vector<std::string> problems;
    std::uint64_t last_sequence;
  };
  // Every part, the last included, gets a line feed, so an empty part becomes a blank line.
  auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p + "\n";
    return out;
  };
  // Rewrites one line as well-formed JSON with a new summary but its old entryHash, so only the
  // hash check can catch it.
  auto edited_summary = [](const std::string& line) {
    auto v = nlohmann::json::parse(line);
    v["summary"] = "Donation created: 2000";
    return expected_line_text(v);
  };
  std::vector<Case> cases = {
      {"summary edited by hand",
       [&](auto& l) {
         return join({l[0], edited_summary(l[1]), l[2]});
       },
       false,
       {"Line 2 hash does not match its contents."},
       3},
      {"a problem after a blank line carries the file's line number",
       [&](auto& l) {
         return join({l[0], "", edited_summary(l[1]), l[2]});
       },
       false,
       {"Line 3 hash does not match its contents."},
       3},
      {"first line removed",
       [&](auto& l) {
         // Sequence 2 is read where 1 is expected and its link does not start a chain; the last
         // entry and the state still agree at 3.
         return join({l[1], l[2]});
       },
       false,
       {"Line 1 has sequence 2, but expected 1.", "Line 1 has an invalid previous hash link."},
       3},
      {"middle line not JSON",
       [&](auto& l) {
         return join({l[0], "{oops", l[2]});
       },
       false,
       {"Line 2 is not valid journal JSON: ", "Line 3 has sequence 3, but expected 2.",
        "Line 3 has an invalid previous hash link."},
       3},
      {"lines swapped",
       [&](auto& l) {
         return join({l[0], l[2], l[1]});
       },
       false,
       {"Line 2 has sequence 3, but expected 2.", "Line 2 has an invalid previous hash link.",
        "Line 3 has sequence 2, but expected 4.", "Line 3 has an invalid previous hash link.",
        "Journal state sequence is 3, but the last journal entry is 2.",
        "Journal state last hash does not match the last journal entry hash."},
       2},
      {"stale state file one entry behind",
       [&](auto& l) {
         // The file is intact; only the state file is restored to its copy from after two appends.
         return join({l[0], l[1], l[2]});
       },
       true,
       {"Journal state sequence is 2, but the last journal entry is 3.",
        "Journal state last hash does not match the last journal entry hash."},
       3},
  };
  // Each case gets a fresh folder, so one case's damage or state never leaks into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    journal_dir_ = dir.path();
    write_sound_journal(2);
    // Saved here, before the third append, for the stale-state case.
    std::string state_after_two = read_file(journal_dir_ / "journal-state.json");
    write_sound_journal(1);  // the third line, sequence 3
    auto lines = journal_lines(journal_dir_);
    ASSERT_EQ(lines.size(), 3u);
    write_file(journal_file(), c.file(lines));
    if (c.stale_state) write_file(journal_dir_ / "journal-state.json", state_after_two);

    auto r = check();
    EXPECT_FALSE(r.is_valid);
    ASSERT_EQ(r.problems.size(), c.problems.size()) << ::testing::PrintToString(r.problems);
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      // Prefix match, since parse problems end with text from the JSON parser.
      EXPECT_TRUE(r.problems[i].starts_with(c.problems[i])) << r.problems[i];
    }
    EXPECT_EQ(r.last_sequence, c.last_sequence);
    EXPECT_EQ(r.total_entries, c.last_sequence);
  }
}

// Failures to read are errors of the check itself, not entries in problems.
TEST_F(AuditIntegrityTest, UnreadableFilesStopTheCheck) {
  // A state file that does not parse makes the whole check fail.
  write_file(journal_dir_ / "journal-state.json", "{");
  EXPECT_FALSE(check_audit_journal_integrity(journal_dir_));
  fs::remove(journal_dir_ / "journal-state.json");
  // The state file is gone, so this failure comes from the journal bytes alone.
  write_file(journal_file(), "\xff\xfe not utf-8\n");
  auto r = check_audit_journal_integrity(journal_dir_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "stream did not contain valid UTF-8");
  // With the bad file still in place the clock's error is answered, so the clock is read before
  // the journal.
  set_clock_source_for_testing([] { return std::int64_t{-5}; });
  r = check_audit_journal_integrity(journal_dir_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), clock_error_text());
}

TEST_F(AuditIntegrityTest, TheStreamedFileReadsLikeTheWholeFile) {
  // A line longer than the reader's buffer, carriage returns before line
  // feeds, a blank line, and a line that does not parse: the problems and
  // the chain's end are those of reading the whole text at once.
  ASSERT_TRUE(append_audit_journal_event_to_dir_with_key(
      journal_dir_, "update", "church_profile", 1, "Church profile updated",
      std::string(700 * 1024, 'b'), "{\"churchName\":\"Grace \u00e9\"}", "key-1"));
  // The first event is a 700 KiB entry, so these three get sequences 2 to 4.
  write_sound_journal(3);  // sequences 2 to 4
  std::string text = read_file(journal_file());
  std::string crlf;
  // Turns every line feed into CRLF.
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  crlf.insert(crlf.find('\n') + 1, "  \r\n{\"sequence\":\r\n");  // lines 2 and 3
  write_file(journal_file(), crlf);
  auto r = check();
  // The expected text is built from the parser's own error, so streaming must produce the same
  // message as parsing the line on its own.
  EXPECT_EQ(r.problems,
            (std::vector<std::string>{"Line 3 is not valid journal JSON: " +
                                      parse_audit_journal_entry("{\"sequence\":").error()}));
  EXPECT_EQ(r.last_sequence, 4u);
  // The chain's end matches the hash the appends recorded in the state file.
  EXPECT_EQ(r.last_hash, read_audit_journal_state(journal_dir_)->last_hash);

  // Bytes that are not UTF-8 after the problem lines: the check answers the
  // read's error, as when the whole file is read first.
  write_file(journal_file(), crlf + "\xff\n");
  auto bad = check_audit_journal_integrity(journal_dir_);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
}

// App handle for command calls whose data folder lookup fails and whose exit does nothing.
class NoApp : public AppHandle {
 public:
  Result<std::filesystem::path> app_data_dir() const override { return fail("none"); }
  void exit(int) override {}
};

class AuditCommandsTest : public ::testing::Test {
 protected:
  // The database and journal folder live in the fixture's temporary directory; the tokens of the
  // two sessions are kept for the command calls.
  void SetUp() override {
    state_ = std::make_unique<AppState>(open_migrated(dir_.path() / "brackwold.sqlite3"),
                                        dir_.path() / ".audit-journal");
    fs::create_directories(dir_.path() / ".audit-journal");
    admin_ = *open_session(state_->sessions, "ana", "Admin");
    viewer_ = *open_session(state_->sessions, "vic", "Viewer");
  }
  // Builds a fresh context per call with this fixture's state; a handler that gives no answer
  // fails the test and yields an empty CommandAnswer.
  CommandAnswer call(const std::string& name, const nlohmann::json& args) {
    NoApp app;
    CommandContext ctx{*state_, app, nullptr};
    auto answer = command_handler(name, args, ctx);
    EXPECT_TRUE(answer.has_value());
    return answer ? *answer : CommandAnswer{};
  }
  // Inserts count fund rows in one transaction, with ids 1 to count in order.
  void insert_audit_rows(int count) {
    auto db = state_->db.lock();
    // The guard holds the connection for the whole transaction.
    ASSERT_TRUE((*db)->exec("BEGIN"));
    for (int i = 1; i <= count; ++i) {
      auto st = (*db)->prepare(
          "INSERT INTO audit_logs (action, entity_type, entity_id, summary, "
          "after_json) VALUES ('create', 'fund', ?1, ?2, ?3)");
      ASSERT_TRUE(st->bind_all(std::int64_t{i}, "Fund created: " + std::to_string(i),
                               std::string("{\"name\":\"F\\\"") + std::to_string(i) + "\"}"));
      ASSERT_TRUE(st->run());
    }
    ASSERT_TRUE((*db)->exec("COMMIT"));
  }

  TempDir dir_;
  std::unique_ptr<AppState> state_;
  std::string admin_;
  std::string viewer_;
};

TEST_F(AuditCommandsTest, ListAuditLogsAnswersTheNewest200ToAnySignedInUser) {
  // 250 rows, so the newest 200 are ids 250 down to 51 (250 − 200 + 1).
  insert_audit_rows(250);
  auto answer = call("list_audit_logs", {{"sessionToken", viewer_}});
  ASSERT_TRUE(answer.ok) << answer.error;
  auto list = nlohmann::json::parse(answer.json);
  ASSERT_EQ(list.size(), 200u);
  EXPECT_EQ(list.front()["id"], 250);
  EXPECT_EQ(list.back()["id"], 51);
  std::string created = list.front()["createdAt"];
  // Compares the first object's exact text: field order, an absent before image as an empty
  // string, and after_json escaped once more as a JSON string.
  EXPECT_EQ(answer.json.substr(0, answer.json.find("},{") + 1),
            "[{\"id\":250,\"action\":\"create\",\"entityType\":\"fund\",\"entityId\":250,"
            "\"summary\":\"Fund created: 250\",\"beforeJson\":\"\",\"afterJson\":"
            "\"{\\\"name\\\":\\\"F\\\\\\\"250\\\"}\",\"createdAt\":\"" +
                created + "\"}");
  EXPECT_TRUE(std::regex_match(created, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));

  // An unknown token is answered as an expired session; a missing token fails with an error that
  // names the argument.
  auto refused = call("list_audit_logs", {{"sessionToken", "nope"}});
  EXPECT_EQ(refused.error, "Session expired. Please sign in again.");
  auto missing = call("list_audit_logs", nlohmann::json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("sessionToken"), std::string::npos) << missing.error;
}

TEST_F(AuditCommandsTest, TheIntegrityCheckIsForAdminsAndFlushesFirst) {
  // A Viewer is refused before anything is written.
  auto viewer = call("verify_audit_journal_integrity", {{"sessionToken", viewer_}});
  EXPECT_EQ(viewer.error, "Permission denied. This action requires Admin role.");

  {
    auto db = state_->db.lock();
    // An unexported outbox event; the check must write it to the journal first, giving one entry.
    ASSERT_TRUE(
        (*db)->exec("INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
                    "entity_id, summary) VALUES ('k1', 'create', 'fund', 1, 'Fund "
                    "created: A')"));
  }
  auto answer = call("verify_audit_journal_integrity", {{"sessionToken", admin_}});
  ASSERT_TRUE(answer.ok) << answer.error;
  auto result = nlohmann::json::parse(answer.json);
  EXPECT_EQ(result["isValid"], true);
  EXPECT_EQ(result["totalEntries"], 1);
  EXPECT_EQ(journal_lines(dir_.path() / ".audit-journal").size(), 1u);

  // A damaged line with an event pending: the flush's error is the answer.
  write_file(dir_.path() / ".audit-journal" / "audit-journal.jsonl", "{broken\n");
  {
    auto db = state_->db.lock();
    ASSERT_TRUE(
        (*db)->exec("INSERT INTO audit_journal_outbox (event_key, action, entity_type, "
                    "entity_id, summary) VALUES ('k2', 'create', 'fund', 2, 'Fund "
                    "created: B')"));
  }
  auto failed = call("verify_audit_journal_integrity", {{"sessionToken", admin_}});
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error.find("invalid JSON"), std::string::npos) << failed.error;
}

}  // namespace
}  // namespace pennaroy
