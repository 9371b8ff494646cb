// The sign-in flows driven through the headless host and the dispatcher, as
// the front end drives them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "access_test_support.h"
#include "headless_process.h"
#include "host/dispatch.h"

using namespace pennaroy;
using namespace pennaroy::testing;
using nlohmann::json;

namespace {

// Setup record passed as the `input` argument of create_initial_setup; its username and password
// are the ones the later login calls use, and its empty strings leave optional fields blank.
const json kSetup = {{"churchName", "Grace Chapel"},
                     {"address", "1 Elm St"},
                     {"city", "Salem"},
                     {"state", "OR"},
                     {"zipCode", "97301"},
                     {"phone", ""},
                     {"email", ""},
                     {"defaultLanguage", "English"},
                     {"dateFormat", "Auto"},
                     {"logoPath", ""},
                     {"fullName", "Ruth Admin"},
                     {"username", "ruth"},
                     {"password", "s3cret-pass"}};

}  // namespace

// The inner block's HeadlessProcess ends at its closing brace, so the second one starts over the
// same folder with the stored data but no sessions, and the token kept from the first run is then
// refused.
TEST(HeadlessAccess, AUserAcceptsTermsSetsUpSignsInListsAndSignsOut) {
  TempDir xdg;
  std::string token;
  {
    HeadlessProcess app(xdg.path());
    EXPECT_EQ(ok(app.call("has_accepted_legal_terms")), false);
    // An argument the command does not take is ignored, not refused.
    EXPECT_EQ(ok(app.call("is_configured", {{"anything", 1}})), false);
    // Before terms are accepted, setup and login both answer the terms text, even for a login
    // whose password is wrong.
    EXPECT_EQ(err(app.call("create_initial_setup", {{"input", kSetup}})),
              "Legal terms must be accepted before using this application.");
    EXPECT_EQ(err(app.call("login", {{"input", {{"username", "ruth"}, {"password", "x"}}}})),
              "Legal terms must be accepted before using this application.");
    EXPECT_EQ(
        ok(app.call(
            "accept_legal_terms",
            {{"input",
              {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}})),
        true);

    // The setup answer is a snapshot: a 24-character recovery key, the new user with the Admin
    // role, five departments and the session token used by the calls that follow.
    json snap = ok(app.call("create_initial_setup", {{"input", kSetup}}));
    ASSERT_TRUE(snap.is_object());
    EXPECT_TRUE(snap["recoveryKey"].is_string());
    EXPECT_EQ(snap["recoveryKey"].get<std::string>().size(), 24u);
    EXPECT_EQ(snap["user"],
              json({{"fullName", "Ruth Admin"}, {"username", "ruth"}, {"role", "Admin"}}));
    EXPECT_EQ(snap["departments"].size(), 5u);
    token = snap["sessionToken"].get<std::string>();
    EXPECT_EQ(ok(app.call("is_configured")), true);
    EXPECT_EQ(err(app.call("create_initial_setup", {{"input", kSetup}})),
              "This app is already configured.");

    EXPECT_EQ(ok(app.call("list_funds", {{"sessionToken", token}})), json::array());
    json users = ok(app.call("list_users", {{"sessionToken", token}}));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["username"], "ruth");

    // Logout answers JSON null, and the same token is refused straight after.
    EXPECT_EQ(ok(app.call("logout", {{"sessionToken", token}})), nullptr);
    EXPECT_EQ(err(app.call("list_funds", {{"sessionToken", token}})),
              "Session expired. Please sign in again.");

    EXPECT_EQ(
        err(app.call("login", {{"input", {{"username", "ruth"}, {"password", "wrong-pass"}}}})),
        "Invalid username or password.");
    // The array form of the record binds like the object form.
    json again = ok(app.call("login", {{"input", json::array({" ruth ", "s3cret-pass"})}}));
    // The padded name still signs in, so names are trimmed; unlike the setup answer, a sign-in
    // snapshot has a null recoveryKey but still carries the church profile.
    EXPECT_TRUE(again["recoveryKey"].is_null());
    EXPECT_EQ(again["churchProfile"]["churchName"], "Grace Chapel");
    token = again["sessionToken"].get<std::string>();
    EXPECT_EQ(ok(app.call("list_donations", {{"sessionToken", token}})), json::array());
  }
  // A new run of the program keeps the data but no session.
  HeadlessProcess app(xdg.path());
  EXPECT_EQ(ok(app.call("is_configured")), true);
  EXPECT_EQ(ok(app.call("has_accepted_legal_terms")), true);
  EXPECT_EQ(err(app.call("list_funds", {{"sessionToken", token}})),
            "Session expired. Please sign in again.");
  EXPECT_TRUE(
      ok(app.call("login", {{"input", {{"username", "ruth"}, {"password", "s3cret-pass"}}}}))
          .is_object());
  // The database file sits in an application-named folder under the directory given to the
  // process.
  EXPECT_TRUE(
      std::filesystem::exists(xdg.path() / "org.pennaroy.bookkeeping" / "brackwold.sqlite3"));
}

// Each malformed call must fail with a message naming the command and the missing or mistyped
// argument, or the record type when the array form has other than two elements or the input is not
// a record.
TEST(HeadlessAccess, ArgumentErrorsComeBeforeAnyCheck) {
  TempDir xdg;
  HeadlessProcess app(xdg.path());
  struct Case {
    std::string cmd;
    json args;
    std::string needle;
  } cases[] = {
      {"login", json::object(), "input"},
      {"login", {{"input", json::array({"ruth"})}}, "struct LoginInput"},
      {"login", {{"input", json::array({"ruth", "a", "b"})}}, "struct LoginInput"},
      {"login", {{"input", {{"username", "ruth"}}}}, "password"},
      {"login", {{"input", {{"username", 5}, {"password", "x"}}}}, "username"},
      {"accept_legal_terms",
       {{"input", {{"termsVersion", "2026-05-22.1"}, {"language", "en"}, {"accepted", "yes"}}}},
       "accepted"},
      {"create_initial_setup", {{"input", "text"}}, "struct InitialSetupInput"},
      {"logout", json::object(), "sessionToken"},
      {"logout", {{"sessionToken", 5}}, "sessionToken"},
  };
  for (const auto& c : cases) {
    std::string text = err(app.call(c.cmd, c.args));
    EXPECT_NE(text.find(c.needle), std::string::npos)
        << c.cmd << " " << c.args.dump() << ": " << text;
    EXPECT_NE(text.find(c.cmd), std::string::npos) << text;
  }
  // None of them reached the terms check or stored anything.
  EXPECT_EQ(ok(app.call("has_accepted_legal_terms")), false);
  // A whitespace-only token is not an argument error: logout answers null, as for any token it
  // does not hold.
  EXPECT_EQ(ok(app.call("logout", {{"sessionToken", "   "}})), nullptr);
}

namespace {

// AppHandle whose data-folder lookup always fails and whose exit does nothing, enough to build a
// CommandContext without a window.
class NoApp : public AppHandle {
 public:
  Result<std::filesystem::path> app_data_dir() const override { return fail("no data folder"); }
  void exit(int) override {}
};

}  // namespace

class DispatchedGates : public AccessFixture {};

TEST_F(DispatchedGates, AnArgumentErrorLeavesTheSessionAndARefusedRoleSlidesIt) {
  ManualClock clock;
  NoApp app;
  CommandContext ctx{state(), app, nullptr};
  auto viewer = open_session(state().sessions, "vic", "Viewer");
  ASSERT_TRUE(viewer);
  // Reads the viewer session's current expiry straight from the locked session map.
  auto expiry = [&] { return (*state().sessions.lock())->at(*viewer).expires_at; };
  const std::uint64_t start = expiry();

  clock.advance(600);
  // A numeric token fails as an argument error before any session lookup, so 600 seconds later the
  // expiry is still the starting value.
  auto bad = command_handler("list_users", json{{"sessionToken", 5}}, ctx);
  ASSERT_TRUE(bad && !bad->ok);
  EXPECT_EQ(expiry(), start);

  // The role check refuses a Viewer, yet the session was found first, so its expiry still slides
  // to now plus 1800 seconds.
  auto refused = command_handler("list_users", json{{"sessionToken", *viewer}}, ctx);
  ASSERT_TRUE(refused && !refused->ok);
  EXPECT_EQ(refused->error, "Permission denied. This action requires Admin role.");
  EXPECT_EQ(expiry(), clock.now() + 1800);

  clock.advance(600);
  // A permitted call slides the expiry the same way, and the answer's json field holds the result
  // as JSON text.
  auto listed = command_handler("list_funds", json{{"sessionToken", *viewer}}, ctx);
  ASSERT_TRUE(listed && listed->ok) << (listed ? listed->error : "");
  EXPECT_EQ(listed->json, "[]");
  EXPECT_EQ(expiry(), clock.now() + 1800);

  auto out = command_handler("logout", json{{"sessionToken", *viewer}}, ctx);
  ASSERT_TRUE(out && out->ok);
  EXPECT_EQ(out->json, "null");
  auto after = command_handler("list_funds", json{{"sessionToken", *viewer}}, ctx);
  ASSERT_TRUE(after && !after->ok);
  EXPECT_EQ(after->error, "Session expired. Please sign in again.");
}
