/*
 * Tests the first-run path: accepting the legal terms, normalising the date format, and
 * create_initial_setup. Setup writes the church profile, the first Admin and a recovery key hash,
 * and answers a JSON snapshot with a session token and the key in clear. The terms must be stored
 * before setup can succeed, and each test gets a fresh database, so row counts start at zero. The
 * tests pin down the order in which refusals are reported. They also check that a failed write
 * rolls back all three rows, while a failure after the commit keeps them.
 */
#include <gtest/gtest.h>

#include "access/passwords.h"
#include "access/recovery_key.h"
#include "access/sessions.h"
#include "access_test_support.h"
#include "admin/login.h"
#include "admin/setup.h"
#include "base/json_write.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

// Turns a Result<bool> into one comparable string (true, false or the error text), so a table of
// cases can hold either outcome.
std::string outcome(const Result<bool>& r) { return r ? (*r ? "true" : "false") : r.error(); }

}  // namespace

class LegalTerms : public AccessFixture {};

// The accepted flag is checked before the version, so the right version left unaccepted still gets
// the acceptance text. A wrong or empty version that is accepted gets the version text. No case
// stores a row.
TEST_F(LegalTerms, RefusalsComeInOrderAndStoreNothing) {
  struct Case {
    bool accepted;
    std::string version;
    std::string answer;
  } cases[] = {
      {false, "wrong", "Legal terms must be accepted before using this application."},
      {false, LEGAL_TERMS_VERSION, "Legal terms must be accepted before using this application."},
      {true, "2026-05-22.0", "Legal terms version does not match this application version."},
      {true, "", "Legal terms version does not match this application version."},
  };
  for (const auto& c : cases) {
    AcceptLegalTermsInput in{c.version, "English", c.accepted};
    EXPECT_EQ(outcome(accept_legal_terms(in, state().db)), c.answer) << c.version;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM legal_acceptances"), 0);
  EXPECT_EQ(outcome(has_accepted_legal_terms(state().db)), "false");
}

// The padding around the version and language is trimmed before storing. Accepting again keeps a
// single row, overwrites the language with the empty one and stamps a new time, which the stale
// timestamp set by hand makes visible.
TEST_F(LegalTerms, AcceptanceStoresTheBuiltInVersionAndIsReplacedOnRepeat) {
  AcceptLegalTermsInput in{std::string(" \u00a0") + LEGAL_TERMS_VERSION + "\n", " Spanish ", true};
  EXPECT_EQ(outcome(accept_legal_terms(in, state().db)), "true");
  EXPECT_EQ(text("SELECT terms_version FROM legal_acceptances"), LEGAL_TERMS_VERSION);
  EXPECT_EQ(text("SELECT accepted_language FROM legal_acceptances"), "Spanish");
  EXPECT_EQ(outcome(has_accepted_legal_terms(state().db)), "true");

  exec("UPDATE legal_acceptances SET accepted_at = '2001-01-01 00:00:00'");
  AcceptLegalTermsInput again{LEGAL_TERMS_VERSION, "", true};
  EXPECT_EQ(outcome(accept_legal_terms(again, state().db)), "true");
  EXPECT_EQ(count("SELECT COUNT(*) FROM legal_acceptances"), 1);
  EXPECT_EQ(text("SELECT accepted_language FROM legal_acceptances"), "");
  EXPECT_NE(text("SELECT accepted_at FROM legal_acceptances"), "2001-01-01 00:00:00");
}

// A stored acceptance counts only when its version equals LEGAL_TERMS_VERSION.
TEST_F(LegalTerms, AnAcceptanceOfAnotherVersionCountsAsNone) {
  exec(
      "INSERT INTO legal_acceptances (id, terms_version, accepted_language, accepted_at) "
      "VALUES (1, '2025-01-01.1', 'English', CURRENT_TIMESTAMP)");
  EXPECT_EQ(outcome(has_accepted_legal_terms(state().db)), "false");
}

// Only the three exact upper-case layouts survive, after the surrounding whitespace is trimmed.
// Any other case, separator or year length, and empty input, becomes Auto.
TEST(DateFormat, NormalisesToAListedFormatOrAuto) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"MM/DD/YYYY", "MM/DD/YYYY"},
      {" DD/MM/YYYY\t", "DD/MM/YYYY"},
      {"YYYY-MM-DD", "YYYY-MM-DD"},
      {"\u3000YYYY-MM-DD\u2028", "YYYY-MM-DD"},
      {"mm/dd/yyyy", "Auto"},
      {"DD-MM-YYYY", "Auto"},
      {"YYYY/MM/DD", "Auto"},
      {"", "Auto"},
      {"Auto", "Auto"},
      {"MM/DD/YY", "Auto"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_date_format(c.in), c.out) << c.in;
}

class InitialSetup : public AccessFixture {
 protected:
  // Runs setup on the fixture's database, sessions and journal, and reduces the answer to ok or
  // the error text.
  std::string setup_error(const InitialSetupInput& in) {
    auto r = create_initial_setup(in, state().db, state().sessions, state().journal);
    return r ? "ok" : r.error();
  }
  // A full setup adds exactly one row to each of the three tables, so the sum is 3 after setup and
  // 0 when nothing was written.
  std::int64_t rows_written() {
    return count(
        "SELECT (SELECT COUNT(*) FROM church_profile) + (SELECT COUNT(*) FROM users) + "
        "(SELECT COUNT(*) FROM password_recovery)");
  }
};

// Password length is checked before the terms and before the already-configured check. It counts
// characters, not bytes: seven two-byte characters fail and eight pass. After setup, a short
// password still gets the length text, and only a valid one reaches the configured refusal.
TEST_F(InitialSetup, RefusalsInTheirOrderLeaveTheDatabaseUntouched) {
  // Before the terms: the password length is still tested first.
  EXPECT_EQ(setup_error(setup_input("ana", "1234567")), "Password must be at least 8 characters.");
  // Seven characters of two bytes each are still seven characters.
  EXPECT_EQ(
      setup_error(setup_input("ana", "\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1")),
      "Password must be at least 8 characters.");
  // The password is never trimmed: spaces count.
  EXPECT_EQ(setup_error(setup_input("ana", "   pass ")),
            "Legal terms must be accepted before using this application.");
  EXPECT_EQ(rows_written(), 0);

  accept_terms();
  auto first = create_initial_setup(
      setup_input("ana", "\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1\xc3\xb1"),
      state().db, state().sessions, state().journal);
  ASSERT_TRUE(first) << first.error();
  std::int64_t after_setup = rows_written();
  EXPECT_EQ(after_setup, 3);

  EXPECT_EQ(setup_error(setup_input("bob", "short")), "Password must be at least 8 characters.");
  EXPECT_EQ(setup_error(setup_input("bob", "long enough")), "This app is already configured.");
  EXPECT_EQ(rows_written(), after_setup);
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE username = 'bob'"), 0);
}

// Profile and user text is trimmed, and a blank church name is stored empty. The password is
// hashed exactly as typed, so its trimmed form fails to verify.
TEST_F(InitialSetup, WritesTrimmedProfileAndFirstAdminAndAnswersTheKeyOnce) {
  accept_terms();
  ManualClock clock;
  EXPECT_EQ(outcome(is_configured(state().db)), "false");
  auto in = setup_input(" ana\u00a0", " spaced pass ");
  in.church_name = "   ";
  auto snap = create_initial_setup(in, state().db, state().sessions, state().journal);
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(outcome(is_configured(state().db)), "true");

  EXPECT_EQ(text("SELECT church_name FROM church_profile WHERE id = 1"), "");
  EXPECT_EQ(text("SELECT date_format FROM church_profile"), "DD/MM/YYYY");
  EXPECT_EQ(text("SELECT default_language FROM church_profile"), "Spanish");
  EXPECT_EQ(
      text("SELECT full_name || '|' || username || '|' || role || '|' || is_active FROM users"),
      "Ana Ruiz|ana|Admin|1");
  // The password was hashed exactly as typed.
  std::string hash = text("SELECT password_hash FROM users");
  EXPECT_EQ(verify_password(" spaced pass ", hash), Result<bool>(true));
  EXPECT_EQ(verify_password("spaced pass", hash), Result<bool>(false));

  // The answer holds the recovery key in clear, while the table stores a hash of its
  // normalize_recovery_key form.
  auto answer = nlohmann::json::parse(*snap);
  ASSERT_TRUE(answer.at("recoveryKey").is_string());
  const std::string key = answer["recoveryKey"];
  std::string stored_key = text("SELECT recovery_key_hash FROM password_recovery");
  EXPECT_EQ(verify_password(normalize_recovery_key(key), stored_key), Result<bool>(true));

  EXPECT_EQ(answer["user"],
            (nlohmann::json{{"fullName", "Ana Ruiz"}, {"username", "ana"}, {"role", "Admin"}}));
  EXPECT_EQ(answer["churchProfile"]["dateFormat"], "DD/MM/YYYY");
  // The snapshot lists five departments on a fresh installation.
  EXPECT_EQ(answer["departments"].size(), 5u);
  const std::string token = answer["sessionToken"];
  auto session = require_admin_session(token, state().sessions);
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->username, "ana");

  // The key is in clear in this answer only: a later sign-in answers the
  // same snapshot with its own token and a null key.
  EXPECT_NE(snap->find("\"recoveryKey\":\"" + key + "\""), std::string::npos);
  auto signed_in = login(LoginInput{"ana", " spaced pass "}, state().db, state().sessions,
                         state().auth_attempts, state().journal);
  ASSERT_TRUE(signed_in) << signed_in.error();
  EXPECT_NE(signed_in->find("\"recoveryKey\":null"), std::string::npos);
  auto later = nlohmann::json::parse(*signed_in);
  EXPECT_NE(later["sessionToken"], token);
  // A later login answers the same JSON apart from the token and a null key, so copying those two
  // fields across must make the whole answers equal.
  answer["sessionToken"] = later["sessionToken"];
  answer["recoveryKey"] = nullptr;
  EXPECT_EQ(later, answer);
}

// A trigger aborts the insert into each table in turn. Whichever write fails, all three rows are
// rolled back, the installation stays unconfigured and no session is opened. The trigger is
// dropped before the next case, so only one table fails each time.
TEST_F(InitialSetup, AFailureDuringTheWritesLeavesTheInstallationUnconfigured) {
  accept_terms();
  struct Case {
    std::string table;
  } cases[] = {{"church_profile"}, {"users"}, {"password_recovery"}};
  for (const auto& c : cases) {
    exec("CREATE TRIGGER fail_setup BEFORE INSERT ON " + c.table +
         " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    EXPECT_EQ(setup_error(setup_input()), "injected failure") << c.table;
    EXPECT_EQ(rows_written(), 0) << c.table;
    EXPECT_EQ(outcome(is_configured(state().db)), "false") << c.table;
    EXPECT_EQ((*state().sessions.lock())->size(), 0u) << c.table;
    exec("DROP TRIGGER fail_setup");
  }
  // The savepoint is gone: the connection is back in autocommit mode.
  {
    auto conn = state().db.lock();
    // sqlite3_get_autocommit returns nonzero only when no transaction is open, which shows the
    // failed setups released their savepoint.
    EXPECT_NE(sqlite3_get_autocommit((*conn)->handle()), 0);
  }
  auto snap = create_initial_setup(setup_input(), state().db, state().sessions, state().journal);
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(rows_written(), 3);
}

// The trigger stores a blob in city after the profile insert. The commit succeeds but loading the
// snapshot fails, so setup answers an error while its three rows stay.
TEST_F(InitialSetup, ASnapshotFailureAfterTheCommitKeepsTheSetup) {
  accept_terms();
  // A profile row the strict loader cannot read makes the snapshot fail after
  // the three rows are committed.
  exec(
      "CREATE TRIGGER spoil_profile AFTER INSERT ON church_profile BEGIN "
      "UPDATE church_profile SET city = X'41' WHERE id = 1; END");
  auto r = create_initial_setup(setup_input(), state().db, state().sessions, state().journal);
  ASSERT_FALSE(r);
  EXPECT_EQ(rows_written(), 3);
  EXPECT_EQ(outcome(is_configured(state().db)), "true");
}
