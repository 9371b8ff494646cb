/*
 * Tests the in-memory session map: the token format, the lookup that slides a session's expiry by
 * 1800 seconds and drops it once the clock reaches that expiry, the two role gates built on that
 * lookup, and removal by token or by user. Each test installs a ManualClock first, so every expiry
 * is an exact number. The helpers read the map directly through its lock, so a test can see what a
 * gate changed or left alone. Blank, unknown and lapsed tokens share one refusal text, so the
 * tests tell these cases apart by the map's state.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "access/sessions.h"
#include "access_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

// Opens a session through the real open_session, so its expiry comes from the installed clock;
// EXPECT_TRUE records the error text but lets the test go on.
std::string add_session(AppSessions& sessions, const std::string& user, const std::string& role) {
  auto token = open_session(sessions, user, role);
  EXPECT_TRUE(token) << token.error();
  return *token;
}

// Reads the stored expiry under the map's lock and answers 0 for a token that is not in the map.
std::uint64_t expiry_of(AppSessions& sessions, const std::string& token) {
  auto map = sessions.lock();
  auto it = (*map)->find(token);
  return it == (*map)->end() ? 0 : it->second.expires_at;
}

// Counts the entries under the same lock; the tests use it to show that a refusal removed nothing,
// or that a lapsed token was dropped.
std::size_t session_count(AppSessions& sessions) { return (*sessions.lock())->size(); }

}  // namespace

// Checks 200 tokens against the lower-case version 4 layout: the third group must start with 4 and
// the fourth with 8, 9, a or b. A set of all 200 catches any repeat.
TEST(SessionTokens, AreDistinctLowerCaseVersion4Uuids) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto token = new_session_token();
    ASSERT_TRUE(token);
    EXPECT_TRUE(std::regex_match(*token, form)) << *token;
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// Each malformed form must get the expired-session text, including the real token with one space
// added or one character cut. None of them may remove the live session or move its expiry, even 60
// seconds on.
TEST(SessionGate, RefusesBlankAndUnknownTokensWithoutTouchingTheMap) {
  ManualClock clock;
  AppSessions sessions;
  std::string token = add_session(sessions, "ana", "Admin");
  std::uint64_t expiry = expiry_of(sessions, token);
  clock.advance(60);
  // A token has 36 characters (32 hex digits and 4 hyphens), so substr(0, 35) cuts off its last
  // character.
  for (std::string bad :
       {std::string(), std::string("   "), std::string("\u3000\t"), std::string("not-a-token"),
        " " + token, token + " ", token.substr(0, 35)}) {
    auto r = session_from_token(bad, sessions);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "Session expired. Please sign in again.");
  }
  EXPECT_EQ(session_count(sessions), 1u);
  EXPECT_EQ(expiry_of(sessions, token), expiry) << "refused tokens must not slide the session";
}

// Worked numbers: a session opened at T expires at T+1800. At T+1799 the lookup succeeds and
// resets the expiry to T+3599. A further 1800 seconds lands exactly on that expiry, which already
// counts as lapsed.
TEST(SessionGate, SlidesTheExpiryAndLapsesExactlyAtIt) {
  ManualClock clock;
  AppSessions sessions;
  std::string token = add_session(sessions, "ana", "Treasurer");
  EXPECT_EQ(expiry_of(sessions, token), clock.now() + 1800);

  clock.advance(1799);  // one second before the expiry: valid, slides
  auto s = session_from_token(token, sessions);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->username, "ana");
  EXPECT_EQ(s->role, "Treasurer");
  EXPECT_EQ(s->expires_at, clock.now() + 1800);
  EXPECT_EQ(expiry_of(sessions, token), clock.now() + 1800);

  clock.advance(1800);  // exactly at the expiry: lapsed and removed
  auto lapsed = session_from_token(token, sessions);
  ASSERT_FALSE(lapsed);
  EXPECT_EQ(lapsed.error(), "Session expired. Please sign in again.");
  EXPECT_EQ(session_count(sessions), 0u);

  // The token was removed from the map, so turning the clock back to 0 finds nothing to judge.
  clock.set(0);  // even a clock moved back cannot revive it
  EXPECT_FALSE(session_from_token(token, sessions));
}

// A negative clock reading gets the clock error text rather than a lapse, and the session stays in
// the map.
TEST(SessionGate, ClockBefore1970IsTheClockErrorAndLeavesTheSession) {
  ManualClock clock;
  AppSessions sessions;
  std::string token = add_session(sessions, "ana", "Admin");
  clock.set(-5);
  auto r = session_from_token(token, sessions);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), clock_error_text());
  EXPECT_EQ(session_count(sessions), 1u);
}

// Each role meets the three gates in turn: plain lookup accepts any stored role, the money gate
// only Admin and Treasurer, and the admin gate only Admin. Roles match exactly, so lower-case
// admin or a trailing space fails like Viewer.
TEST(SessionGate, EachRoleAgainstEachGate) {
  ManualClock clock;
  AppSessions sessions;
  const std::string ok;
  const std::string money = "Permission denied. This action requires Admin or Treasurer role.";
  const std::string admin = "Permission denied. This action requires Admin role.";
  struct Case {
    std::string role;
    std::string signed_in, money_gate, admin_gate;
  } cases[] = {
      {"Admin", ok, ok, ok},       {"Treasurer", ok, ok, admin},     {"Viewer", ok, money, admin},
      {"admin", ok, money, admin}, {"Treasurer ", ok, money, admin},
  };
  for (const auto& c : cases) {
    std::string token = add_session(sessions, "u", c.role);
    // An empty string stands for success, so each row of the table can list the expected text with
    // ok as empty.
    auto outcome = [](const Result<LocalSession>& r) { return r ? std::string() : r.error(); };
    EXPECT_EQ(outcome(session_from_token(token, sessions)), c.signed_in) << c.role;
    EXPECT_EQ(outcome(require_money_session(token, sessions)), c.money_gate) << c.role;
    EXPECT_EQ(outcome(require_admin_session(token, sessions)), c.admin_gate) << c.role;
  }
}

// A role refusal still finds the session and so slides its expiry. Refused at T+1000, both
// sessions expire at T+2800 and are still alive at T+2500. Without the slide they would have
// lapsed at T+1800.
TEST(SessionGate, RoleRefusalStillSlidesTheSession) {
  ManualClock clock;
  AppSessions sessions;
  std::string viewer = add_session(sessions, "vic", "Viewer");
  std::string treasurer = add_session(sessions, "tom", "Treasurer");
  clock.advance(1000);
  EXPECT_FALSE(require_money_session(viewer, sessions));
  EXPECT_FALSE(require_admin_session(treasurer, sessions));
  EXPECT_EQ(expiry_of(sessions, viewer), clock.now() + 1800);
  EXPECT_EQ(expiry_of(sessions, treasurer), clock.now() + 1800);
  // Without the refused calls both would have lapsed by now.
  clock.advance(1500);
  EXPECT_TRUE(session_from_token(viewer, sessions));
  EXPECT_TRUE(session_from_token(treasurer, sessions));
}

// After poisoning, the admin gate answers the lock's own text rather than any session or role
// text.
TEST(SessionGate, PoisonedLockAnswersTheLockText) {
  ManualClock clock;
  AppSessions sessions;
  std::string token = add_session(sessions, "ana", "Admin");
  (*sessions.lock()).poison();
  auto r = require_admin_session(token, sessions);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "poisoned lock: another task failed inside");
  // A blank token is refused before the lock is even taken.
  EXPECT_EQ(session_from_token(" ", sessions).error(), "Session expired. Please sign in again.");
}

// Two sign-ins by one user get distinct tokens. Removing one token keeps the other, and removing
// by user drops every token of that name while another user's session stays.
TEST(SessionMap, RemovesOneTokenOrEveryTokenOfAUser) {
  ManualClock clock;
  AppSessions sessions;
  std::string a1 = add_session(sessions, "ana", "Admin");
  std::string a2 = add_session(sessions, "ana", "Admin");
  std::string b = add_session(sessions, "bob", "Viewer");
  EXPECT_NE(a1, a2);
  ASSERT_TRUE(remove_session(sessions, a1));
  EXPECT_FALSE(session_from_token(a1, sessions));
  EXPECT_TRUE(session_from_token(a2, sessions));
  ASSERT_TRUE(remove_sessions_of_user(sessions, "ana"));
  EXPECT_FALSE(session_from_token(a2, sessions));
  EXPECT_TRUE(session_from_token(b, sessions));
}
