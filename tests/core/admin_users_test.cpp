// User administration: creation, editing, deactivation and reactivation by an
// Admin, the self and last-Admin protections, session ends and audit records.
#include <gtest/gtest.h>

#include "admin/users.h"
#include "admin_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

class UserAdmin : public AdminFixture {
 protected:
  // Each helper calls the real command, using the setup Admin's token unless another token is
  // given.
  Result<std::vector<UserAccount>> create(const std::string& full_name, const std::string& username,
                                          const std::string& password, const std::string& role) {
    return create_user(NewUserInput{full_name, username, password, role}, admin_token_, state());
  }
  Result<std::vector<UserAccount>> update(std::int64_t id, const std::string& full_name,
                                          const std::string& role, const std::string& token = "") {
    // An empty token stands for the Admin's token, which keeps call sites short.
    return update_user(UpdateUserInput{id, full_name, role}, token.empty() ? admin_token_ : token,
                       state());
  }
  Result<std::vector<UserAccount>> deactivate(std::int64_t id, const std::string& token = "") {
    return deactivate_user(DeactivateUserInput{id}, token.empty() ? admin_token_ : token, state());
  }
  Result<std::vector<UserAccount>> reactivate(std::int64_t id) {
    return reactivate_user(ReactivateUserInput{id}, admin_token_, state());
  }
  // The pointer points into the given vector and is valid only while that vector lives.
  const UserAccount* find(const std::vector<UserAccount>& users, const std::string& username) {
    for (const auto& u : users)
      if (u.username == username) return &u;
    return nullptr;
  }
};

TEST_F(UserAdmin, CreateStoresTrimmedValuesAndAnswersTheWholeList) {
  auto users = create("  Bea Cruz ", " bea\t", "password", " Viewer ");
  ASSERT_TRUE(users) << users.error();
  // Two accounts: the setup Admin and bea.
  ASSERT_EQ(users->size(), 2u);
  const UserAccount* bea = find(*users, "bea");
  ASSERT_NE(bea, nullptr);
  EXPECT_EQ(bea->full_name, "Bea Cruz");
  EXPECT_EQ(bea->role, "Viewer");
  EXPECT_TRUE(bea->is_active);
  // The new user can sign in with the password exactly as given.
  EXPECT_TRUE(sign_in("bea", "password"));
  expect_journal_sound();
}

TEST_F(UserAdmin, CreateRefusesDuplicateNamesButNamesAreCaseSensitive) {
  ASSERT_TRUE(create("Ann One", "Ann", "password", "Treasurer"));
  // "  Ann " is trimmed before the duplicate check, so it collides with "Ann". Lowercase "ann"
  // does not collide, so the comparison is case-sensitive.
  auto again = create("Ann Two", "  Ann ", "password", "Viewer");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Username already exists.");
  EXPECT_TRUE(create("Ann Three", "ann", "password", "Viewer"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 3);
  // The refused creation left no audit row and no event behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox"), 2);
  expect_journal_sound();
}

TEST_F(UserAdmin, CreateChecksItsInputInOrder) {
  struct Case {
    std::string full_name, username, password, role, expected;
  };
  // The checks run in order: names, then password length, then role. The first case has every
  // field bad but reports only the name rule. U+3000 counts as blank.
  const std::vector<Case> cases = {
      {" ", "x", "short", "Nope", "Full name and username are required."},
      {"X", "\u3000", "password", "Viewer", "Full name and username are required."},
      {"X", "x", "short", "Nope", "Password must be at least 8 characters."},
      // Seven characters in more than eight bytes are still seven.
      {"X", "x", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "Viewer",
       "Password must be at least 8 characters."},
      {"X", "x", "password", "viewer", "Role must be Admin, Treasurer, or Viewer."},
      {"X", "x", "password", "", "Role must be Admin, Treasurer, or Viewer."},
  };
  for (const auto& c : cases) {
    auto r = create(c.full_name, c.username, c.password, c.role);
    ASSERT_FALSE(r) << c.expected;
    EXPECT_EQ(r.error(), c.expected);
  }
  // Eight blanks are a valid password.
  ASSERT_TRUE(create("Spaces", "spaces", "        ", "Viewer"));
  EXPECT_TRUE(sign_in("spaces", "        "));
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 2);
}

TEST_F(UserAdmin, OnlyAnAdminMayManageUsers) {
  std::string treasurer = user_with_session("tess", "Treasurer");
  auto r = create_user(NewUserInput{"X", "x", "password", "Viewer"}, treasurer, state());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Permission denied. This action requires Admin role.");
  // An unknown token is refused as an expired session before any role check.
  auto expired = deactivate_user(DeactivateUserInput{1}, "no-such-token", state());
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(), "Session expired. Please sign in again.");
}

// audit_logs rows for create, deactivate and reactivate store no images. Their outbox events carry
// JSON with keys in alphabetical order, and create has no before image.
TEST_F(UserAdmin, AuditRowsOfCreateDeactivateReactivateHaveNoImagesWhileTheirEventsDo) {
  ASSERT_TRUE(create("Bea Cruz", "bea", "password", "Treasurer"));
  std::int64_t id = user_id("bea");
  ASSERT_TRUE(deactivate(id));
  ASSERT_TRUE(reactivate(id));

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 3u);
  auto events = outbox_rows();
  ASSERT_EQ(events.size(), 3u);
  const std::vector<std::string> actions = {"create", "deactivate", "reactivate"};
  const std::vector<std::string> summaries = {"User created: bea (Treasurer)",
                                              "User deactivated: bea (Treasurer)",
                                              "User reactivated: bea (Treasurer)"};
  const std::string active = R"({"isActive":true,"role":"Treasurer","username":"bea"})";
  const std::string inactive = R"({"isActive":false,"role":"Treasurer","username":"bea"})";
  const std::vector<std::pair<std::string, std::string>> images = {
      {"", R"({"fullName":"Bea Cruz","isActive":true,"role":"Treasurer","username":"bea"})"},
      {active, inactive},
      {inactive, active}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(actions[i]);
    EXPECT_EQ(rows[i].action, actions[i]);
    EXPECT_EQ(rows[i].entity_type, "user");
    EXPECT_EQ(rows[i].entity_id, id);
    EXPECT_EQ(rows[i].summary, summaries[i]);
    EXPECT_EQ(rows[i].before_json, "");
    EXPECT_EQ(rows[i].after_json, "");
    EXPECT_EQ(events[i].action, actions[i]);
    EXPECT_EQ(events[i].entity_id, id);
    EXPECT_EQ(events[i].summary, summaries[i]);
    EXPECT_EQ(events[i].before_json, images[i].first);
    EXPECT_EQ(events[i].after_json, images[i].second);
  }
  expect_journal_sound();
}

TEST_F(UserAdmin, UpdateWritesTheSameImagesInRowAndEvent) {
  add_user("bob", "password-bob", "Treasurer");
  std::int64_t id = user_id("bob");
  auto users = update(id, "  Robert Bell ", " Viewer ");
  ASSERT_TRUE(users) << users.error();
  EXPECT_EQ(find(*users, "bob")->full_name, "Robert Bell");
  EXPECT_EQ(find(*users, "bob")->role, "Viewer");

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "update");
  EXPECT_EQ(rows[0].summary, "User updated: bob");
  // "Full bob" is the full name given by add_user. Update images hold only fullName and role.
  EXPECT_EQ(rows[0].before_json, R"({"fullName":"Full bob","role":"Treasurer"})");
  EXPECT_EQ(rows[0].after_json, R"({"fullName":"Robert Bell","role":"Viewer"})");
  auto events = outbox_rows();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].before_json, rows[0].before_json);
  EXPECT_EQ(events[0].after_json, rows[0].after_json);
  expect_journal_sound();
}

TEST_F(UserAdmin, UpdateChecksInputBeforeTheRow) {
  // Role is checked before full name, so a blank name with a bad role reports the role. Existence
  // is checked next and the active flag last, and none of these refusals writes an audit row.
  auto bad_role = update(999, "Someone", "Owner");
  ASSERT_FALSE(bad_role);
  EXPECT_EQ(bad_role.error(), "Role must be Admin, Treasurer, or Viewer.");
  auto blank = update(999, " \n", "Owner");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Full name is required.");
  auto missing = update(999, "Someone", "Viewer");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "User was not found.");

  add_user("gone", "password-gone", "Viewer", /*active=*/false);
  auto inactive = update(user_id("gone"), "New Name", "Viewer");
  ASSERT_FALSE(inactive);
  EXPECT_EQ(inactive.error(), "Inactive users must be reactivated before editing.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

TEST_F(UserAdmin, AnAdminCannotDemoteOrDeactivateThemself) {
  std::int64_t self = user_id("admin");
  // The self rule refuses a signed-in Admin who tries to drop their own Admin role.
  auto demote = update(self, "Ana Ruiz", "Treasurer");
  ASSERT_FALSE(demote);
  EXPECT_EQ(demote.error(), "You cannot remove your own Admin role while signed in.");

  // Another Admin exists, so only the self rule can refuse here.
  add_user("root2", "password-root2", "Admin");
  auto off = deactivate(self);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "You cannot deactivate your own user while signed in.");

  // Keeping the Admin role while renaming oneself is fine and ends no session.
  ASSERT_TRUE(update(self, "Ana R. Ruiz", " Admin "));
  EXPECT_TRUE(session_alive(admin_token_));
  EXPECT_EQ(text("SELECT role FROM users WHERE username = 'admin'"), "Admin");
  expect_journal_sound();
}

TEST_F(UserAdmin, TheLastActiveAdminCannotBeRemoved) {
  // Two Admins: one may demote or deactivate the other.
  add_user("second", "password-second", "Admin");
  add_user("third", "password-third", "Admin");
  ASSERT_TRUE(update(user_id("second"), "Second", "Treasurer"));
  ASSERT_TRUE(deactivate(user_id("third")));
  // The signed-in Admin's own row then loses the Admin role behind its
  // session's back (a session keeps the role it signed in with), and "third"
  // is reactivated: "third" is now the only active Admin.
  exec("UPDATE users SET role = 'Treasurer' WHERE username = 'admin'");
  ASSERT_TRUE(reactivate(user_id("third")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE role = 'Admin' AND is_active = 1"), 1);

  // Demoting and deactivating the only active Admin are both refused, and the row stays unchanged.
  auto demote = update(user_id("third"), "Third", "Viewer");
  ASSERT_FALSE(demote);
  EXPECT_EQ(demote.error(), "At least one active Admin must remain.");
  auto off = deactivate(user_id("third"));
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "At least one active Admin must remain.");
  EXPECT_EQ(text("SELECT role FROM users WHERE username = 'third'"), "Admin");
  EXPECT_EQ(count("SELECT is_active FROM users WHERE username = 'third'"), 1);
  expect_journal_sound();
}

TEST_F(UserAdmin, ARoleChangeEndsOnlyThatUsersSessions) {
  std::string tess1 = user_with_session("tess", "Treasurer");
  auto tess2 = sign_in("tess", "password-tess");
  ASSERT_TRUE(tess2);
  std::string viewer = user_with_session("vic", "Viewer");
  std::int64_t id = user_id("tess");

  // A new full name, or the same role with blanks around it, ends nothing.
  ASSERT_TRUE(update(id, "Tess T.", "  Treasurer "));
  EXPECT_TRUE(session_alive(tess1));
  EXPECT_TRUE(session_alive(*tess2));

  // A real role change ends both of tess's sessions. The Viewer's session and the Admin's session
  // survive.
  ASSERT_TRUE(update(id, "Tess T.", "Viewer"));
  EXPECT_FALSE(session_alive(tess1));
  EXPECT_FALSE(session_alive(*tess2));
  EXPECT_TRUE(session_alive(viewer));
  EXPECT_TRUE(session_alive(admin_token_));
  // The next sign-in carries the new role.
  auto again = sign_in("tess", "password-tess");
  ASSERT_TRUE(again);
  auto session = session_from_token(*again, state().sessions);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->role, "Viewer");
  expect_journal_sound();
}

TEST_F(UserAdmin, DeactivationEndsTheUsersSessionsAndTwiceIsRefused) {
  std::string tess = user_with_session("tess", "Treasurer");
  std::int64_t id = user_id("tess");
  ASSERT_TRUE(deactivate(id));
  EXPECT_FALSE(session_alive(tess));
  EXPECT_TRUE(session_alive(admin_token_));
  auto again = deactivate(id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "User is already inactive.");
  // A deactivated user gets the same message as wrong credentials.
  auto signin = sign_in("tess", "password-tess");
  ASSERT_FALSE(signin);
  EXPECT_EQ(signin.error(), "Invalid username or password.");

  auto users = reactivate(id);
  ASSERT_TRUE(users);
  EXPECT_TRUE(find(*users, "tess")->is_active);
  auto twice = reactivate(id);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "User is already active.");
  auto unknown = reactivate(4242);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "User was not found.");
  expect_journal_sound();
}

TEST_F(UserAdmin, ARolledBackChangeEndsNoSession) {
  std::string tess = user_with_session("tess", "Treasurer");
  std::int64_t id = user_id("tess");
  // Every audited change now fails inside its transaction with the trigger's text.
  refuse_audit_rows();

  auto demote = update(id, "Tess", "Viewer");
  ASSERT_FALSE(demote);
  EXPECT_EQ(demote.error(), "audit row refused");
  auto off = deactivate(id);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "audit row refused");
  auto made = create("New One", "newone", "password", "Viewer");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "audit row refused");

  // Sessions survive and rows are unchanged, so sessions end only when the change commits.
  EXPECT_TRUE(session_alive(tess));
  EXPECT_EQ(text("SELECT role FROM users WHERE username = 'tess'"), "Treasurer");
  EXPECT_EQ(count("SELECT is_active FROM users WHERE username = 'tess'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE username = 'newone'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox"), 0);
}

}  // namespace
