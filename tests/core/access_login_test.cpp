/*
 * Exercises login on the fixture's shared state: the database, the session table, the
 * failed-attempt map and the audit journal folder, then logout and the request dispatcher. Each
 * test starts with the legal terms accepted and a church profile row in place, adds users through
 * the fixture and reads failure counts back by attempt key. The fixture's ManualClock lets tests
 * step time through lock-outs and session expiry.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "access/sessions.h"
#include "access_test_support.h"
#include "admin/login.h"
#include "admin/snapshot.h"
#include "base/log.h"
#include "host/request.h"

using namespace pennaroy;
using namespace pennaroy::testing;

class Login : public AccessFixture {
 protected:
  void SetUp() override {
    AccessFixture::SetUp();
    accept_terms();
    exec(
        "INSERT INTO church_profile (id, church_name, address, city, state, zip_code) "
        "VALUES (1, 'Brackwold', '', '', '', '')");
  }
  // The session token of the answer, or its error.
  Result<std::string> sign_in(const std::string& name, const std::string& password) {
    // Hands login the state's database, sessions, attempt map and journal together and keeps only
    // the session token of the answer, or its error.
    return session_token_of(login(LoginInput{name, password}, state().db, state().sessions,
                                  state().auth_attempts, state().journal));
  }
  // Folds a result to "ok" or the error text so expectations compare plain strings.
  std::string answer(const std::string& name, const std::string& password) {
    auto r = sign_in(name, password);
    return r ? "ok" : r.error();
  }
  // A missing entry reads as zero, which is how a cleared key and a key that never failed both
  // look.
  std::uint32_t failures(const std::string& key) {
    auto map = state().auth_attempts.lock();
    auto it = (*map)->find(key);
    return it == (*map)->end() ? 0 : it->second.failures;
  }
  ManualClock clock_;
  const std::string invalid_ = "Invalid username or password.";
};

// The sixth try is refused even with the right password; 299 seconds later a padded upper-case
// name meets the same lock with 1 second left, and at 300 the right password succeeds, clears the
// count and opens an 1800-second session with the user's role.
TEST_F(Login, FiveWrongPasswordsLockTheNameForFiveMinutes) {
  add_user("ana", "right password", "Treasurer");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(answer("ana", "wrong password"), invalid_) << i;
  EXPECT_EQ(answer("ana", "right password"), "Too many failed attempts. Try again in 300 seconds.");
  clock_.advance(299);
  EXPECT_EQ(answer(" ANA ", "right password"), "Too many failed attempts. Try again in 1 seconds.");
  clock_.advance(1);
  auto token = sign_in("ana", "right password");
  ASSERT_TRUE(token) << token.error();
  EXPECT_EQ(failures("login:ana"), 0u);
  auto session = session_from_token(*token, state().sessions);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->role, "Treasurer");
  EXPECT_EQ(session->expires_at, clock_.now() + 1800);
}

// Cases run in order on one shared counter, so it climbs 1, 2, 3: a differently cased name fails
// the lookup yet counts against the lower-cased key, and a padded password is not trimmed; the
// trimmed name then signs in and resets it to 0.
TEST_F(Login, WhichFailuresCount) {
  add_user("ana", "right password", "Admin");
  add_user("gone", "right password", "Admin", /*active=*/false);
  struct Case {
    std::string name, password, answer, key;
    std::uint32_t failures_after;
  } cases[] = {
      {"gone", "right password", invalid_, "login:gone", 1},  // deactivated
      {"nobody", "anything1", invalid_, "login:nobody", 1},
      {"Ana", "right password", invalid_, "login:ana", 1},   // case counts in the lookup
      {"ana", "right password ", invalid_, "login:ana", 2},  // passwords are never trimmed
      {"ANA", "x", invalid_, "login:ana", 3},
      {"  ana\t", "right password", "ok", "login:ana", 0},  // name trimmed; success clears
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(c.name, c.password), c.answer) << c.name;
    EXPECT_EQ(failures(c.key), c.failures_after) << c.name;
  }
}

TEST_F(Login, TermsAndUnreadableHashesAreNotCountedFailures) {
  add_user("ana", "right password", "Admin");
  add_user("bad", "whatever1", "Admin");
  exec("UPDATE users SET password_hash = 'not a phc string' WHERE username = 'bad'");
  // An unreadable stored hash answers the parser's error text and adds no failure, unlike the
  // wrong password that follows.
  ASSERT_EQ(answer("bad", "whatever1").rfind("password hash string invalid", 0), 0u);
  EXPECT_EQ(failures("login:bad"), 0u);
  EXPECT_EQ(answer("ana", "nope"), invalid_);

  exec("DELETE FROM legal_acceptances");
  // With acceptance removed, both passwords get the terms text, and the count stays at the 1 left
  // by the earlier wrong password.
  EXPECT_EQ(answer("ana", "nope"), "Legal terms must be accepted before using this application.");
  EXPECT_EQ(answer("ana", "right password"),
            "Legal terms must be accepted before using this application.");
  EXPECT_EQ(failures("login:ana"), 1u);
}

TEST_F(Login, EverySignInAddsASessionAndLogoutEndsOne) {
  add_user("ana", "right password", "Viewer");
  auto a = sign_in("ana", "right password");
  auto b = sign_in("ana", "right password");
  ASSERT_TRUE(a && b);
  // Each sign-in opens its own session with its own token, and both stay valid.
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(session_from_token(*a, state().sessions));
  EXPECT_TRUE(session_from_token(*b, state().sessions));

  // Blank, unknown, padded and lapsed tokens: null answer, nothing removed.
  EXPECT_TRUE(logout("", state().sessions));
  EXPECT_TRUE(logout("  ", state().sessions));
  // A well-formed but unknown token, then a valid one padded with spaces: tokens are matched
  // exactly, and each of these logouts still succeeds.
  EXPECT_TRUE(logout("00000000-0000-4000-8000-000000000000", state().sessions));
  EXPECT_TRUE(logout(" " + *a + " ", state().sessions));
  EXPECT_EQ((*state().sessions.lock())->size(), 2u);

  ASSERT_TRUE(logout(*a, state().sessions));
  EXPECT_EQ(session_from_token(*a, state().sessions).error(),
            "Session expired. Please sign in again.");
  EXPECT_TRUE(session_from_token(*b, state().sessions));

  // After 1800 seconds the second session has lapsed; logging it out still succeeds and leaves the
  // table empty.
  clock_.advance(1800);
  EXPECT_TRUE(logout(*b, state().sessions));
  EXPECT_EQ((*state().sessions.lock())->size(), 0u);
}

TEST_F(Login, WritesPendingJournalEventsAndOnlyWarnsWhenItCannot) {
  add_user("ana", "right password", "Admin");
  exec(
      "INSERT INTO audit_journal_outbox (event_key, action, entity_type, entity_id, summary) "
      "VALUES ('11111111-1111-4111-8111-111111111111', 'create', 'fund', 1, 'Created fund')");
  ASSERT_TRUE(sign_in("ana", "right password"));
  // The sign-in flushes the pending outbox row into the JSONL journal and marks it exported.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 0);
  std::ifstream journal(dir_.path() / ".audit-journal" / "audit-journal.jsonl");
  std::stringstream lines;
  lines << journal.rdbuf();
  EXPECT_NE(lines.str().find("Created fund"), std::string::npos);

  // Point the journal at a path that cannot be a folder: the flush fails,
  // the sign-in still succeeds and the event stays pending.
  std::ofstream(dir_.path() / "not-a-folder") << "x";
  **state().journal.lock() = dir_.path() / "not-a-folder";
  exec(
      "INSERT INTO audit_journal_outbox (event_key, action, entity_type, entity_id, summary) "
      "VALUES ('22222222-2222-4222-8222-222222222222', 'create', 'fund', 2, 'Second')");
  std::vector<std::string> warnings;
  // The sink keeps only warnings from the app_lib target and is reset right after the sign-in so
  // later tests log normally.
  set_log_sink([&](LogLevel level, std::string_view target, std::string_view message) {
    if (level == LogLevel::Warn && target == "app_lib") warnings.emplace_back(message);
  });
  auto snap = sign_in("ana", "right password");
  set_log_sink({});
  ASSERT_TRUE(snap) << snap.error();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Audit journal synchronization remains pending during login: ", 0),
            0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 1);
}

TEST_F(Login, PoisonedLocksAnswerTheLockText) {
  add_user("ana", "right password", "Admin");
  (*state().auth_attempts.lock()).poison();
  // With the attempt map's lock poisoned, login answers the lock text and opens no session.
  EXPECT_EQ(answer("ana", "right password"), "poisoned lock: another task failed inside");
  EXPECT_EQ((*state().sessions.lock())->size(), 0u);
}

// Through the dispatcher, as the window and the headless host call it: the
// snapshot's text is the answer's value as it stands, and a list that cannot
// be read answers its error alone.
TEST_F(Login, TheAnswerIsTheSnapshotTextOrTheFirstError) {
  class NoApp : public AppHandle {
   public:
    Result<std::filesystem::path> app_data_dir() const override { return fail("no data folder"); }
    void exit(int) override {}
  } app;
  CommandContext ctx{state(), app, nullptr};
  add_user("ana", "right password", "Admin");
  const std::string request =
      R"({"cmd":"login","args":{"input":{"username":"ana","password":"right password"}}})";

  // answer_request takes the raw request text and returns the answer text, an object holding
  // either ok or error.
  const std::string answer = answer_request(request, ctx);
  auto parsed = nlohmann::json::parse(answer);
  ASSERT_TRUE(parsed.contains("ok")) << answer;
  const std::string token = parsed["ok"]["sessionToken"];
  auto again = snapshot_json_text(**state().db.lock(), "ana", token);
  ASSERT_TRUE(again) << again.error();
  // Rebuilding the snapshot for the same user and token gives the exact text found inside the ok
  // object.
  EXPECT_EQ(answer, "{\"ok\":" + *again + "}");

  // Text in an integer column makes reading the account list fail, and the whole answer becomes
  // that error alone.
  exec("INSERT INTO accounts (name, opening_balance_cents) VALUES ('Bank', 'lots')");
  EXPECT_EQ(answer_request(request, ctx),
            R"x({"error":"Invalid column type Text at index: 3, name: opening_balance_cents )x"
            R"x((expected Integer)"})x");
}
