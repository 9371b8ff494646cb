// Resetting a password with the recovery key, rotating the key, and changing
// one's own password.
#include <gtest/gtest.h>

#include <regex>

#include "access/recovery_key.h"
#include "admin/password_change.h"
#include "admin/password_reset.h"
#include "admin_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

// Wraps the reset call and reads the limiter's failure count for a key, answering 0 when the key
// is absent. Recovery keys look like recovery: plus the name, and spellings of one name that
// differ only in case or padding share one key.
class Recovery : public AdminFixture {
 protected:
  Result<RecoveryKeyResult> reset(const std::string& username, const std::string& key,
                                  const std::string& new_password) {
    return reset_password_with_recovery(ResetPasswordWithRecoveryInput{username, key, new_password},
                                        state());
  }
  std::uint32_t failures(const std::string& key) {
    auto map = state().auth_attempts.lock();
    auto it = (*map)->find(key);
    return it == (*map)->end() ? 0 : it->second.failures;
  }
};

// A successful reset sets the password and answers a fresh key: five groups of four characters
// drawn from A to Z and 2 to 9, without I, O, 0 or 1. The old key then fails. The single row keeps
// its created_at and a null last_used_at.
TEST_F(Recovery, TheRightKeyResetsThePasswordAndAnswersANewKey) {
  ASSERT_FALSE(recovery_key_.empty());
  std::string created_at = text("SELECT created_at FROM password_recovery WHERE id = 1");
  auto r = reset("admin", recovery_key_, "brand-new-pass");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message, "Password reset successfully. Save the new recovery key now.");
  EXPECT_TRUE(
      std::regex_match(r->recovery_key, std::regex("^([A-HJ-NP-Z2-9]{4}-){4}[A-HJ-NP-Z2-9]{4}$")));
  EXPECT_NE(r->recovery_key, recovery_key_);
  EXPECT_EQ(
      to_json_text(*r),
      R"({"message":"Password reset successfully. Save the new recovery key now.","recoveryKey":")" +
          r->recovery_key + "\"}");

  EXPECT_FALSE(sign_in("admin", kAdminPassword));
  EXPECT_TRUE(sign_in("admin", "brand-new-pass"));
  // The old key is dead, the new one works.
  auto old_key = reset("admin", recovery_key_, "another-pass");
  ASSERT_FALSE(old_key);
  EXPECT_EQ(old_key.error(), "Recovery key is incorrect.");
  EXPECT_TRUE(reset("admin", r->recovery_key, "another-pass"));
  EXPECT_EQ(text("SELECT created_at FROM password_recovery WHERE id = 1"), created_at);
  EXPECT_EQ(count("SELECT COUNT(*) FROM password_recovery WHERE last_used_at IS NULL"), 1);
  // Sessions already open are left alone.
  EXPECT_TRUE(session_alive(admin_token_));
  expect_journal_sound();
}

// Each spelling is tried with the key answered by the previous reset, because every reset retires
// the key it used. Five forms run, so the last password set is password-4.
TEST_F(Recovery, TheKeyMayBeTypedInAnyAcceptedForm) {
  std::string key = recovery_key_;
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto replace_hyphens = [](std::string s, const std::string& with) {
    std::string out;
    for (char c : s) out += c == '-' ? with : std::string(1, c);
    return out;
  };
  const std::vector<std::function<std::string(const std::string&)>> forms = {
      [&](const std::string& k) { return lower(k); },
      [&](const std::string& k) { return replace_hyphens(k, " "); },
      [&](const std::string& k) { return replace_hyphens(k, ""); },
      [&](const std::string& k) { return "  " + replace_hyphens(lower(k), ".-_/") + " !"; },
      [&](const std::string& k) { return replace_hyphens(k, "\u2014"); },  // em dash
  };
  for (std::size_t i = 0; i < forms.size(); ++i) {
    std::string typed = forms[i](key);
    auto r = reset("admin", typed, "password-" + std::to_string(i));
    ASSERT_TRUE(r) << "form " << i << " (" << typed << "): " << r.error();
    key = r->recovery_key;
  }
  EXPECT_TRUE(sign_in("admin", "password-4"));
  expect_journal_sound();
}

// Six wrong tries fall under two limiter keys: five under admin and one under nobody. Five
// failures lock admin, so even the right key then gets the lock text, while sign-in and other
// names keep working. At 299 seconds the lock still holds; at 300 a wrong key is judged again and
// counted as a new first failure.
TEST_F(Recovery, WrongKeysAreCountedAndTheFifthLocksTheName) {
  // A wrong key answers the key text whatever the name.
  for (const std::string name : {"admin", "ADMIN", " Admin ", "nobody", "admin", "aDmIn"}) {
    auto r = reset(name, "AAAA-BBBB-CCCC-DDDD-EEEE", "long-enough");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Recovery key is incorrect.");
  }
  // "nobody" has a key of its own; the five spellings of admin share one.
  EXPECT_EQ(failures("recovery:nobody"), 1u);
  auto locked = reset("admin", recovery_key_, "long-enough");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(), "Too many failed attempts. Try again in 300 seconds.");
  // Sign-in attempts are counted apart, and other names are not affected.
  EXPECT_TRUE(sign_in("admin", kAdminPassword));
  add_user("bea", "password-bea", "Viewer");
  // The stored key is shared by all users, so Bea's reset with it succeeds and also rotates it.
  EXPECT_TRUE(reset("bea", recovery_key_, "bea-new-pass"));

  // The lock runs out after 300 seconds; the key has changed meanwhile.
  clock_->advance(299);
  EXPECT_FALSE(reset("admin", "x", "long-enough"));
  clock_->advance(1);
  auto after = reset("admin", "x", "long-enough");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "Recovery key is incorrect.");
  EXPECT_EQ(failures("recovery:admin"), 1u);
  expect_journal_sound();
}

// Every refusal here is counted: a short password (in characters), a key of only separators, a
// name that is not an exact active user, and an inactive user. Admin in capitals fails the exact
// lookup but is counted under admin, making four. No refusal writes or changes anything, and a
// success clears the count.
TEST_F(Recovery, RefusalsAfterTheSavepointCountAndChangeNothing) {
  add_user("gone", "password-gone", "Viewer", /*active=*/false);
  struct Case {
    std::string username, key, password, expected;
  };
  const std::vector<Case> cases = {
      {"admin", recovery_key_, "1234567", "New password must be at least 8 characters."},
      {"admin", recovery_key_, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "New password must be at least 8 characters."},
      {"admin", " - -- - ", "long-enough", "Recovery key is incorrect."},
      {"Admin", recovery_key_, "long-enough", "Active user was not found."},
      {"gone", recovery_key_, "long-enough", "Active user was not found."},
  };
  for (const auto& c : cases) {
    auto r = reset(c.username, c.key, c.password);
    ASSERT_FALSE(r) << c.expected;
    EXPECT_EQ(r.error(), c.expected);
  }
  EXPECT_EQ(failures("recovery:admin"), 4u);
  EXPECT_EQ(failures("recovery:gone"), 1u);
  // Nothing was written and the key still works; a success clears the count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
  EXPECT_TRUE(sign_in("admin", kAdminPassword));
  // The name is trimmed but the password is not, so eight spaces pass the length check and become
  // the password.
  auto ok = reset(" admin\t", recovery_key_, "        ");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(failures("recovery:admin"), 0u);
  EXPECT_TRUE(sign_in("admin", "        "));

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "recover");
  EXPECT_EQ(rows[0].entity_type, "user");
  EXPECT_EQ(rows[0].entity_id, user_id("admin"));
  EXPECT_EQ(rows[0].summary, "Password reset with recovery key for user admin");
  EXPECT_EQ(rows[0].before_json, "");
  // The audit text names the user but holds no key or password, and the outbox event carries the
  // same text.
  EXPECT_EQ(rows[0].after_json,
            R"({"passwordRecovered":true,"recoveryKeyRotated":true,"username":"admin"})");
  auto events = outbox_rows();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].after_json, rows[0].after_json);
  expect_journal_sound();
}

// A missing key row gets its own text and is still counted. Once the terms are gone, the terms
// check answers first without counting, so the count stays at 1.
TEST_F(Recovery, WithoutAStoredKeyOrAcceptedTermsNothingVerifies) {
  exec("DELETE FROM password_recovery");
  auto none = reset("admin", recovery_key_, "long-enough");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(),
            "No recovery key has been created for this app. Use another Admin account or restore "
            "from a backup with a known password.");
  EXPECT_EQ(failures("recovery:admin"), 1u);

  exec("DELETE FROM legal_acceptances");
  auto terms = reset("admin", recovery_key_, "long-enough");
  ASSERT_FALSE(terms);
  EXPECT_EQ(terms.error(), "Legal terms must be accepted before using this application.");
  EXPECT_EQ(failures("recovery:admin"), 1u);
}

// Only Admins may rotate the key. Each rotation retires the previous key, so of the three keys
// only the newest resets a password. The audit rows run oldest first: two rotations, then the
// reset.
TEST_F(Recovery, RotationIsForAdminsAndKillsTheOldKey) {
  std::string viewer = user_with_session("vic", "Viewer");
  auto refused = rotate_password_recovery_key(viewer, state());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Permission denied. This action requires Admin role.");

  auto first = rotate_password_recovery_key(admin_token_, state());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->message, "New recovery key created. Save it now.");
  auto second = rotate_password_recovery_key(admin_token_, state());
  ASSERT_TRUE(second);
  for (const std::string& dead : {recovery_key_, first->recovery_key}) {
    auto r = reset("vic", dead, "long-enough");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Recovery key is incorrect.");
  }
  EXPECT_TRUE(reset("vic", second->recovery_key, "long-enough"));

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].action, "recover");
  EXPECT_EQ(rows[0].entity_type, "password_recovery");
  EXPECT_EQ(rows[0].entity_id, user_id("admin"));
  EXPECT_EQ(rows[0].summary, "Password recovery key rotated");
  EXPECT_EQ(rows[0].after_json, R"({"recoveryKeyRotated":true,"username":"admin"})");
  // No key material anywhere in the trail.
  for (const auto& row : rows) {
    // No audit row may contain the normalised form of any key.
    EXPECT_EQ(row.after_json.find(normalize_recovery_key(first->recovery_key)), std::string::npos);
  }
  expect_journal_sound();
}

// An empty token argument means the Admin's token from the fixture.
class PasswordChange : public AdminFixture {
 protected:
  Result<std::string> change(const std::string& username, const std::string& current,
                             const std::string& next, const std::string& token = "") {
    return change_password(ChangePasswordInput{username, current, next},
                           token.empty() ? admin_token_ : token, state());
  }
};

// The name is checked first and must match the session's user exactly in case. Next comes the new
// password's length in characters, then the current password compared as typed, so a trailing
// space fails. No refusal writes an audit row or reaches the attempt limiter.
TEST_F(PasswordChange, RefusalsInOrderChangeNothing) {
  add_user("bob", "password-bob", "Viewer");
  struct Case {
    std::string username, current, next, expected;
  };
  const std::vector<Case> cases = {
      {"bob", "password-bob", "long-enough",
       "You can only change the password for the signed-in user."},
      {"ADMIN", kAdminPassword, "long-enough",
       "You can only change the password for the signed-in user."},
      {"admin", "wrong", "1234567", "New password must be at least 8 characters."},
      {"admin", kAdminPassword, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "New password must be at least 8 characters."},
      {"admin", "wrong-password", "long-enough", "Current password is incorrect."},
      {"admin", std::string(kAdminPassword) + " ", "long-enough", "Current password is incorrect."},
  };
  for (const auto& c : cases) {
    auto r = change(c.username, c.current, c.next);
    ASSERT_FALSE(r) << c.expected;
    EXPECT_EQ(r.error(), c.expected);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
  EXPECT_TRUE(sign_in("admin", kAdminPassword));
  // Wrong current passwords are not counted by the limiter.
  EXPECT_EQ((*state().auth_attempts.lock())->size(), 0u);
}

// The name is trimmed before it is compared with the session's user, while the new password of
// eight spaces is kept as typed. The audit row holds only the summary, the outbox event marks the
// change, and the session stays open.
TEST_F(PasswordChange, AnyRoleChangesTheirOwnPasswordOnce) {
  std::string viewer = user_with_session("vic", "Viewer");
  auto r = change("  vic ", "password-vic", "        ", viewer);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Password changed successfully.");
  EXPECT_FALSE(sign_in("vic", "password-vic"));
  EXPECT_TRUE(sign_in("vic", "        "));
  EXPECT_TRUE(session_alive(viewer));

  auto again = change("vic", "password-vic", "        ", viewer);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Current password is incorrect.");

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "update");
  EXPECT_EQ(rows[0].entity_type, "user");
  EXPECT_EQ(rows[0].entity_id, user_id("vic"));
  EXPECT_EQ(rows[0].summary, "Password changed for user vic");
  EXPECT_EQ(rows[0].before_json, "");
  EXPECT_EQ(rows[0].after_json, "");
  auto events = outbox_rows();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].before_json, "");
  EXPECT_EQ(events[0].after_json, R"({"passwordChanged":true,"username":"vic"})");
  expect_journal_sound();
}

// The session outlives deactivation, but the change looks up active users only and so finds none.
TEST_F(PasswordChange, ADeactivatedUsersLiveSessionFindsNoUser) {
  std::string tess = user_with_session("tess", "Treasurer");
  exec("UPDATE users SET is_active = 0 WHERE username = 'tess'");
  auto r = change("tess", "password-tess", "long-enough", tess);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "User was not found.");
}

}  // namespace
