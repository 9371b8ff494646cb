/*
 * Tests the credential primitives on their own: Argon2 hashing and verification, the attempt key
 * and the failed-attempt limiter, and the recovery key's normalising, creation and rotation. The
 * limiter tests each build a fresh AppAuthAttempts and a ManualClock and call check, record and
 * clear directly, so every lock-out is traced in seconds. The recovery-key tests use the fixture
 * database.
 */
#include <argon2.h>
#include <gtest/gtest.h>

#include <regex>

#include "access/passwords.h"
#include "access/recovery_key.h"
#include "access_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

// Version 19, 19456 KiB of memory, 2 passes and 1 lane; 22 and 43 unpadded base64 characters hold
// a 16-byte salt and a 32-byte hash, which with the 31-character prefix and one separator makes
// 97.
TEST(PasswordHash, IsAnArgon2idPhcStringWithTheFixedParameters) {
  auto a = hash_password("correct horse");
  auto b = hash_password("correct horse");
  ASSERT_TRUE(a && b);
  const std::regex form(
      R"(^\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)");
  EXPECT_TRUE(std::regex_match(*a, form)) << *a;
  EXPECT_EQ(a->size(), 97u);
  EXPECT_NE(*a, *b) << "each hash has its own salt";
  EXPECT_EQ(verify_password("correct horse", *a), Result<bool>(true));
  EXPECT_EQ(verify_password("correct horse", *b), Result<bool>(true));
  // A trailing space, a changed letter case or an empty password all answer false, not an error.
  EXPECT_EQ(verify_password("correct horse ", *a), Result<bool>(false));
  EXPECT_EQ(verify_password("Correct horse", *a), Result<bool>(false));
  EXPECT_EQ(verify_password("", *a), Result<bool>(false));
}

TEST(PasswordHash, NonAsciiAndEmbeddedNulPasswordsAreHashedAsTheirBytes) {
  // The length 12 cuts the literal before the x, so the value ends in the letter a and a NUL after
  // a two-byte UTF-8 letter; dropping those last two bytes must fail verification.
  const std::string secret = std::string(
      "contrase\xc3\xb1"
      "a\0x",
      12);
  auto h = hash_password(secret);
  ASSERT_TRUE(h);
  EXPECT_EQ(verify_password(secret, *h), Result<bool>(true));
  EXPECT_EQ(verify_password(secret.substr(0, 10), *h), Result<bool>(false));
}

TEST(PasswordHash, VerifiesStringsWrittenWithOtherParameters) {
  const char salt[] = "somesaltsomesalt";
  char encoded[128];
  // A 64 KiB, single-pass argon2id hash, and below an argon2i one, both verify, so verification
  // takes the variant and costs from the stored string.
  ASSERT_EQ(argon2id_hash_encoded(1, 64, 1, "pw123456", 8, salt, 16, 32, encoded, sizeof encoded),
            ARGON2_OK);
  EXPECT_EQ(verify_password("pw123456", encoded), Result<bool>(true));
  EXPECT_EQ(verify_password("pw1234567", encoded), Result<bool>(false));
  ASSERT_EQ(argon2i_hash_encoded(1, 64, 1, "pw123456", 8, salt, 16, 32, encoded, sizeof encoded),
            ARGON2_OK);
  EXPECT_EQ(verify_password("pw123456", encoded), Result<bool>(true));
}

TEST(PasswordHash, MalformedStoredHashIsAnErrorNotFalse) {
  // Each fails to parse, by a missing leading $, an upper-case algorithm name, a non-base64
  // character, an empty or non-numeric parameter or an extra segment, and must answer an error
  // with text rather than false.
  for (std::string bad :
       {"", "plaintext-password", "$", "argon2id$v=19$m=19456,t=2,p=1$abcd$efgh",
        "$ARGON2ID$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaA",
        "$argon2id$v=19$m=19456,t=2,p=1$sa!t$aGFzaA", "$argon2id$v=19$m=,t=2$c2FsdHNhbHQ$aGFzaA",
        "$argon2id$v=x$m=19456$c2FsdHNhbHQ$aGFzaA",
        "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaA$extra"}) {
    auto r = verify_password("whatever1", bad);
    ASSERT_FALSE(r) << "'" << bad << "' answered " << (r ? (*r ? "true" : "false") : "");
    EXPECT_FALSE(r.error().empty());
  }
}

TEST(PasswordHash, WellFormedStringsTheCheckCannotUseAnswerFalse) {
  // These parse yet cannot confirm the password: another algorithm, no hash segment, parameters
  // out of order, zero lanes, or a complete argon2id string that does not match.
  for (std::string odd : {"$scrypt$ln=15,r=8,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo",
                          "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ",
                          "$argon2id$v=19$t=2,m=19456,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNo",
                          "$argon2id$v=19$m=64,t=1,p=0$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNo",
                          "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNo"}) {
    EXPECT_EQ(verify_password("whatever1", odd), Result<bool>(false)) << odd;
  }
}

// The key is kind, a colon and the name trimmed of surrounding whitespace, Unicode spaces
// included, with only ASCII letters lower-cased, so É and é stay apart; a blank name becomes
// <empty>, which a typed "<EMPTY>" also reaches.
TEST(AttemptKey, IgnoresAsciiCaseAndSurroundingSpaceOnly) {
  struct Case {
    std::string kind, name, key;
  } cases[] = {
      {"login", "Alice", "login:alice"},
      {"login", "  ALICE\t", "login:alice"},
      {"login", "alice", "login:alice"},
      {"login", "\u2003alice\u00a0", "login:alice"},
      {"login", "\xc3\x89lise", "login:\xc3\x89lise"},  // É stays É
      {"login", "\xc3\xa9lise", "login:\xc3\xa9lise"},
      {"login", "", "login:<empty>"},
      {"login", "  ", "login:<empty>"},
      {"login", "<EMPTY>", "login:<empty>"},
      {"recovery", "Alice", "recovery:alice"},
  };
  for (const auto& c : cases) EXPECT_EQ(auth_attempt_key(c.kind, c.name), c.key) << c.name;
}

namespace {

std::string check(const std::string& key, AppAuthAttempts& attempts) {
  auto st = check_auth_attempt_limit(key, attempts);
  return st ? "ok" : st.error();
}

}  // namespace

TEST(AttemptLimiter, FifthFailureLocksForFiveMinutes) {
  ManualClock clock;
  AppAuthAttempts attempts;
  const std::string key = auth_attempt_key("login", "Alice");
  // Each of the first four checks passes; the fifth failure, not the fourth, sets a 300-second
  // lock.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(check(key, attempts), "ok");
    ASSERT_TRUE(record_auth_failure(key, attempts));
    clock.advance(1000);  // no time window: failures far apart still add up
  }
  EXPECT_EQ(check(key, attempts), "ok");
  ASSERT_TRUE(record_auth_failure(key, attempts));
  EXPECT_EQ(check(key, attempts), "Too many failed attempts. Try again in 300 seconds.");

  // A failure during the lock-out changes nothing.
  clock.advance(100);
  ASSERT_TRUE(record_auth_failure(key, attempts));
  // The lock end stays put: 300 minus the 100 seconds gone leaves 200, and 1 after another 199.
  EXPECT_EQ(check(key, attempts), "Too many failed attempts. Try again in 200 seconds.");
  clock.advance(199);
  EXPECT_EQ(check(key, attempts), "Too many failed attempts. Try again in 1 seconds.");

  // Exactly at locked_until the entry is forgotten: five fresh attempts.
  clock.advance(1);
  EXPECT_EQ(check(key, attempts), "ok");
  EXPECT_EQ((*attempts.lock())->count(key), 0u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(record_auth_failure(key, attempts));
  EXPECT_EQ(check(key, attempts), "ok");
}

TEST(AttemptLimiter, AClockSetBackNeverLengthensTheLockOut) {
  ManualClock clock;
  AppAuthAttempts attempts;
  const std::string key = auth_attempt_key("login", "Alice");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(record_auth_failure(key, attempts));
  clock.advance(-30 * 86400);  // the clock set back 30 days
  // After the set-back the stored end lies far ahead, yet the wait shown is 300 seconds, so the
  // check caps the end at now plus 300.
  EXPECT_EQ(check(key, attempts), "Too many failed attempts. Try again in 300 seconds.");
  // The wait shown is the one enforced: 300 s on the clock as it now reads.
  clock.advance(299);
  EXPECT_EQ(check(key, attempts), "Too many failed attempts. Try again in 1 seconds.");
  clock.advance(1);
  EXPECT_EQ(check(key, attempts), "ok");

  // Set back during the lock-out and met first by a failure, not a check.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(record_auth_failure(key, attempts));
  clock.advance(-86400);
  ASSERT_TRUE(record_auth_failure(key, attempts));
  // A failure under a set-back clock resets the lock end to 300 seconds after the current reading.
  EXPECT_EQ((*attempts.lock())->at(key).locked_until, clock.now() + 300);
  // A small step back keeps the lock's own end.
  clock.advance(100);
  clock.advance(-50);
  // The lock ends at T+300; moving to T+100 and back to T+50 leaves it 250 seconds ahead, within
  // the cap, so it is kept.
  EXPECT_EQ(check(key, attempts), "Too many failed attempts. Try again in 250 seconds.");
}

TEST(AttemptLimiter, AnExpiredLockRecordedWithoutACheckRestartsAtOne) {
  ManualClock clock;
  AppAuthAttempts attempts;
  const std::string key = "recovery:bob";
  // Five failures lock until 300; at exactly 300 a failure arrives with no check first, and the
  // expired lock is dropped: the count restarts at 1 and locked_until is 0.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(record_auth_failure(key, attempts));
  clock.advance(300);
  ASSERT_TRUE(record_auth_failure(key, attempts));
  auto map = attempts.lock();
  EXPECT_EQ((*map)->at(key).failures, 1u);
  EXPECT_EQ((*map)->at(key).locked_until, 0u);
}

TEST(AttemptLimiter, SuccessClearsAndKindsAndNamesCountApart) {
  ManualClock clock;
  AppAuthAttempts attempts;
  const std::string login_key = auth_attempt_key("login", "Alice");
  const std::string recovery_key = auth_attempt_key("recovery", "alice");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(record_auth_failure(login_key, attempts));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(record_auth_failure(recovery_key, attempts));
  ASSERT_TRUE(record_auth_failure(auth_attempt_key("login", "\xc3\x89lise"), attempts));
  ASSERT_TRUE(clear_auth_failures(login_key, attempts));
  // Login and recovery failures for one name keep separate counters; after clearing, one failure
  // under the padded upper-case name leaves the login key at 1.
  ASSERT_TRUE(record_auth_failure(auth_attempt_key("login", " ALICE "), attempts));
  {
    auto map = attempts.lock();
    EXPECT_EQ((*map)->at(login_key).failures, 1u);
    EXPECT_EQ((*map)->at(recovery_key).failures, 4u);
    EXPECT_EQ((*map)->count(auth_attempt_key("login", "\xc3\xa9lise")), 0u);
  }
  ASSERT_TRUE(record_auth_failure(recovery_key, attempts));
  // The fifth recovery failure locks only the recovery key; the login key, at 1, stays open.
  EXPECT_EQ(check(recovery_key, attempts), "Too many failed attempts. Try again in 300 seconds.");
  EXPECT_EQ(check(login_key, attempts), "ok");
}

TEST(AttemptLimiter, ClockAndLockFailuresAreTheirTexts) {
  ManualClock clock;
  AppAuthAttempts attempts;
  // A clock reading of -1 makes check and record answer the clock error text instead of deciding.
  clock.set(-1);
  EXPECT_EQ(check("login:a", attempts), clock_error_text());
  EXPECT_EQ(record_auth_failure("login:a", attempts).error(), clock_error_text());
  clock.set(10);
  (*attempts.lock()).poison();
  EXPECT_EQ(check("login:a", attempts), "poisoned lock: another task failed inside");
  EXPECT_EQ(clear_auth_failures("login:a", attempts).error(),
            "poisoned lock: another task failed inside");
}

// --- recovery key ---

TEST(RecoveryKey, NormalisesTypedForms) {
  struct Case {
    std::string typed, normal;
  } cases[] = {
      {"ABCD-EFGH-JKLM-NPQR-2345", "ABCDEFGHJKLMNPQR2345"},
      {"abcd efgh jklm npqr 2345", "ABCDEFGHJKLMNPQR2345"},
      {"abcdefghjklmnpqr2345", "ABCDEFGHJKLMNPQR2345"},
      {" (abcd)-efgh..jklm/npqr_2345! ", "ABCDEFGHJKLMNPQR2345"},
      {"\xc3\x89"
       "ab\u2014cd",
       "ABCD"},
      {"- -- \t-", ""},
  };
  // Normalising keeps ASCII letters and digits, upper-cases them and drops everything else, so a
  // string of separators becomes empty.
  for (const auto& c : cases) EXPECT_EQ(normalize_recovery_key(c.typed), c.normal) << c.typed;
}

class RecoveryKeyStore : public AccessFixture {};

TEST_F(RecoveryKeyStore, MakesKeysOfTheDisplayFormAndKeepsOnlyTheNewestHash) {
  std::string first;
  {
    auto conn = state().db.lock();
    ASSERT_TRUE(conn);
    auto k = create_or_rotate_password_recovery_key(**conn);
    ASSERT_TRUE(k) << k.error();
    first = *k;
  }
  const std::regex form("^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){4}$");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  std::string stored = text("SELECT recovery_key_hash FROM password_recovery WHERE id = 1");
  EXPECT_EQ(stored.find(first), std::string::npos);
  EXPECT_EQ(stored.find(normalize_recovery_key(first)), std::string::npos);
  // Only a hash of the normalised key is stored, so a typed key must be normalised before it is
  // checked.
  EXPECT_EQ(verify_password(normalize_recovery_key(first), stored), Result<bool>(true));

  // Old timestamps show what rotation changes: the single row keeps its created_at, updated_at is
  // refreshed, last_used_at is cleared and the first key stops verifying.
  exec(
      "UPDATE password_recovery SET created_at = '2001-02-03 04:05:06', "
      "updated_at = '2001-02-03 04:05:06', last_used_at = '2001-02-03 04:05:06'");
  std::string second;
  {
    auto conn = state().db.lock();
    auto k = create_or_rotate_password_recovery_key(**conn);
    ASSERT_TRUE(k) << k.error();
    second = *k;
  }
  EXPECT_NE(first, second);
  stored = text("SELECT recovery_key_hash FROM password_recovery WHERE id = 1");
  EXPECT_EQ(verify_password(normalize_recovery_key(first), stored), Result<bool>(false));
  EXPECT_EQ(verify_password(normalize_recovery_key(second), stored), Result<bool>(true));
  EXPECT_EQ(count("SELECT COUNT(*) FROM password_recovery"), 1);
  EXPECT_EQ(text("SELECT created_at FROM password_recovery"), "2001-02-03 04:05:06");
  EXPECT_NE(text("SELECT updated_at FROM password_recovery"), "2001-02-03 04:05:06");
  EXPECT_EQ(count("SELECT COUNT(*) FROM password_recovery WHERE last_used_at IS NULL"), 1);
}

TEST_F(RecoveryKeyStore, SymbolsAreSpreadOverTheWholeAlphabet) {
  std::set<char> seen;
  auto conn = state().db.lock();
  for (int i = 0; i < 12; ++i) {
    auto k = create_or_rotate_password_recovery_key(**conn);
    ASSERT_TRUE(k);
    for (char c : *k) {
      if (c != '-') seen.insert(c);
    }
  }
  // 240 symbols drawn from 32: all but a handful should have appeared.
  EXPECT_GE(seen.size(), 28u);
  // I, O, 0 and 1 are outside the alphabet and must never appear.
  for (char c : {'I', 'O', '0', '1'}) EXPECT_EQ(seen.count(c), 0u);
}
