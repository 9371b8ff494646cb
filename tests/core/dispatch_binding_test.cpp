// The dispatcher's name matching and argument binding, driven through
// command_handler on a configured church with a signed-in Admin.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "added_subsystems.h"
#include "admin_test_support.h"
#include "base/args.h"
#include "host/dispatch.h"

using namespace pennaroy;
using namespace pennaroy::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class NoWindow : public WindowHandle {
 public:
  Status print() override {
    ++prints;
    return {};
  }
  int prints = 0;
};

// Replaces every "$T" in a text with the token.
std::string with_token(std::string text, const std::string& token) {
  for (auto at = text.find("$T"); at != std::string::npos; at = text.find("$T", at)) {
    text.replace(at, 2, token);
  }
  return text;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

class DispatchBinding : public AdminFixture {
 protected:
  void SetUp() override {
    AdminFixture::SetUp();
    app_ = std::make_unique<FakeApp>(dir_.path());
  }

  // Sends the arguments as the host receives them: JSON text in a call
  // envelope, parsed the way the hosts parse it.
  std::optional<CommandAnswer> call_text(const std::string& name, const std::string& args_text) {
    auto request = parse_request("{\"cmd\":" + json(name).dump() + ",\"args\":" + args_text + "}");
    EXPECT_TRUE(request) << args_text << ": " << request.error();
    if (!request) return CommandAnswer::failure("unparsed");
    CommandContext ctx{state(), *app_, &window_};
    return command_handler(name, (*request)["args"], ctx);
  }

  CommandAnswer call(const std::string& name, const std::string& args_text) {
    auto answer = call_text(name, args_text);
    EXPECT_TRUE(answer.has_value()) << name << " was not handled";
    return answer.value_or(CommandAnswer::failure("not handled"));
  }

  std::uint64_t admin_expiry() {
    auto sessions = state().sessions.lock();
    EXPECT_TRUE(sessions);
    return (*sessions)->at(admin_token_).expires_at;
  }

  std::unique_ptr<FakeApp> app_;
  NoWindow window_;
};

}  // namespace

// Every argument error names the key, then the command, then what was wrong,
// and stops the call before anything is checked, locked or changed.
TEST_F(DispatchBinding, ArgumentErrorsNameKeyCommandAndFaultAndRunNothing) {
  const fs::path file = dir_.path() / "export.csv";
  const std::string path = json(file.string()).dump();
  struct Case {
    std::string cmd;
    std::string args;               // JSON text; $T is the Admin's token
    std::string key;                // the key the error must name
    std::vector<std::string> what;  // further pieces the error must hold
  };
  const std::vector<Case> cases = {
      // A missing key, and arguments that are not an object at all.
      {"list_funds", "{}", "sessionToken", {"missing required key sessionToken"}},
      {"list_users", "[\"$T\"]", "sessionToken", {"missing required key"}},
      {"logout", "\"$T\"", "sessionToken", {"missing required key"}},
      {"logout", "null", "sessionToken", {"missing required key"}},
      // Wrong JSON types for a required text; null is not absent there.
      {"list_funds", R"({"sessionToken":5})", "sessionToken", {"integer `5`", "expected a string"}},
      {"list_audit_logs",
       R"({"sessionToken":null})",
       "sessionToken",
       {"null", "expected a string"}},
      {"get_storage_locations",
       R"({"sessionToken":["$T"]})",
       "sessionToken",
       {"expected a string"}},
      {"save_church_logo",
       R"({"sourcePath":{},"sessionToken":"$T"})",
       "sourcePath",
       {"expected a string"}},
      // The first failing key is reported; later keys are not read.
      {"create_user", R"({"sessionToken":5})", "input", {"missing required key input"}},
      {"create_user", R"({"input":"x"})", "input", {"struct NewUserInput"}},
      {"change_password",
       R"({"input":{"username":"admin"},"sessionToken":7})",
       "input",
       {"missing field `currentPassword`", "struct ChangePasswordInput"}},
      {"create_user",
       R"({"input":{"fullName":"B","username":"b","password":"pass-word-1","role":"Viewer"}})",
       "sessionToken",
       {"missing required key sessionToken"}},
      {"save_text_file", R"({"path":5,"auditEntityId":"x"})", "path", {"expected a string"}},
      {"save_text_file",
       R"({"path":)" + path + R"(,"sessionToken":"$T"})",
       "contents",
       {"missing required key contents"}},
      {"save_church_logo", R"({"sessionToken":"$T"})", "sourcePath", {"missing required key"}},
      // Input records: the wrong JSON type, fields of the wrong type or missing.
      {"login", R"({"input":"admin"})", "input", {"string \"admin\"", "struct LoginInput"}},
      {"login", R"({"input":42})", "input", {"struct LoginInput"}},
      {"login", R"({"input":null})", "input", {"struct LoginInput"}},
      {"login",
       R"({"input":{"username":null,"password":"x"}})",
       "input",
       {"null", "field `username`", "struct LoginInput"}},
      {"login",
       R"({"input":{"username":"admin"}})",
       "input",
       {"missing field `password`", "struct LoginInput"}},
      {"accept_legal_terms",
       R"({"input":{"termsVersion":"v","language":"English","accepted":1}})",
       "input",
       {"expected a boolean", "field `accepted`", "struct AcceptLegalTermsInput"}},
      {"reset_password_with_recovery",
       R"({"input":{"username":"admin","recoveryKey":5}})",
       "input",
       {"field `recoveryKey`", "struct ResetPasswordWithRecoveryInput"}},
      // The array form must hold exactly one value per field.
      {"login",
       R"({"input":["admin"]})",
       "input",
       {"invalid length 1", "struct LoginInput with 2"}},
      {"login",
       R"({"input":["admin","admin-pass-1","x"]})",
       "input",
       {"invalid length 3", "struct LoginInput with 2 elements"}},
      {"deactivate_user",
       R"({"input":[],"sessionToken":"$T"})",
       "input",
       {"invalid length 0", "struct DeactivateUserInput with 1 element"}},
      {"update_church_profile",
       R"({"input":["a","b"],"sessionToken":"$T"})",
       "input",
       {"struct UpdateChurchProfileInput with 10 elements"}},
      {"update_user",
       R"({"input":[1,"Name",null],"sessionToken":"$T"})",
       "input",
       {"struct UpdateUserInput"}},
      // Integers: whole numbers only, within signed 64-bit range.
      {"deactivate_user",
       R"({"input":{"id":1.5},"sessionToken":"$T"})",
       "input",
       {"floating point", "field `id`", "struct DeactivateUserInput"}},
      {"deactivate_user",
       R"({"input":{"id":5.0},"sessionToken":"$T"})",
       "input",
       {"floating point", "field `id`"}},
      {"deactivate_user",
       R"({"input":{"id":1e2},"sessionToken":"$T"})",
       "input",
       {"floating point", "field `id`"}},
      {"reactivate_user",
       R"({"input":{"id":9223372036854775808},"sessionToken":"$T"})",
       "input",
       {"9223372036854775808", "expected i64", "field `id`"}},
      {"reactivate_user",
       R"({"input":{"id":-9223372036854775809},"sessionToken":"$T"})",
       "input",
       {"expected i64", "field `id`"}},
      {"update_user",
       R"({"input":{"id":"3","fullName":"N","role":"Viewer"},"sessionToken":"$T"})",
       "input",
       {"string \"3\"", "field `id`", "struct UpdateUserInput"}},
      {"update_user",
       R"({"input":{"id":null,"fullName":"N","role":"Viewer"},"sessionToken":"$T"})",
       "input",
       {"null", "field `id`"}},
      // Optional keys: any value other than the kind or null is refused,
      // however late the key comes.
      {"save_text_file",
       R"({"path":)" + path + R"(,"contents":"x","sessionToken":"$T","auditEntityId":"x"})",
       "auditEntityId",
       {"string \"x\"", "expected i64"}},
      {"save_text_file",
       R"({"path":)" + path + R"(,"contents":"x","sessionToken":"$T","auditEntityId":2.5})",
       "auditEntityId",
       {"floating point"}},
      {"save_text_file",
       R"({"path":)" + path + R"(,"contents":"x","sessionToken":"$T","auditEntityId":1e2})",
       "auditEntityId",
       {"floating point"}},
      {"save_text_file",
       R"({"path":)" + path +
           R"(,"contents":"x","sessionToken":"$T","auditEntityId":18446744073709551615})",
       "auditEntityId",
       {"expected i64"}},
      {"save_text_file",
       R"({"path":)" + path + R"(,"contents":"x","sessionToken":"$T","auditAction":"export",)" +
           R"("auditEntityType":"report","auditEntityId":3,"auditSummary":true})",
       "auditSummary",
       {"boolean `true`", "expected a string"}},
      // A member given twice inside a record makes it unreadable.
      {"login",
       R"({"input":{"username":"admin","username":"admin","password":"admin-pass-1"}})",
       "input",
       {"duplicate field `username`", "struct LoginInput"}},
      {"update_church_profile",
       R"({"input":{"churchName":"A","churchName":"B"},"sessionToken":"$T"})",
       "input",
       {"duplicate field `churchName`", "struct UpdateChurchProfileInput"}},
      {"create_user", R"({"input":{"x":1,"x":2}})", "input", {"duplicate field `x`"}},
  };

  clock_->advance(120);
  const std::uint64_t expiry = admin_expiry();
  const std::int64_t audits = count("SELECT COUNT(*) FROM audit_logs");
  const std::int64_t users = count("SELECT COUNT(*) FROM users");
  for (const auto& c : cases) {
    const std::string args = with_token(c.args, admin_token_);
    SCOPED_TRACE(c.cmd + " " + args);
    CommandAnswer a = call(c.cmd, args);
    ASSERT_FALSE(a.ok) << a.json;
    const std::string head = "invalid args `" + c.key + "` for command `" + c.cmd + "`: ";
    EXPECT_TRUE(starts_with(a.error, head)) << a.error;
    for (const auto& piece : c.what) {
      EXPECT_NE(a.error.find(piece), std::string::npos)
          << "missing '" << piece << "' in " << a.error;
    }
    // Nothing ran: no session was checked or extended, nothing was stored,
    // no file was written, no attempt was counted.
    EXPECT_EQ(admin_expiry(), expiry);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audits);
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), users);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE((*state().auth_attempts.lock())->empty());
  }
  EXPECT_TRUE(session_alive(admin_token_));
}

// What binds: the array form of the right length, whole integers at the ends
// of the range, absent optionals, extra keys and fields, and any arguments
// at all for the commands that read no key.
TEST_F(DispatchBinding, WellFormedArgumentsReachTheCommand) {
  const fs::path file = dir_.path() / "export.csv";
  const std::string path = json(file.string()).dump();
  struct Case {
    std::string cmd;
    std::string args;
    bool ok;
    std::string answer;  // the value's JSON, or the command's own error text
  };
  const std::vector<Case> cases = {
      {"is_configured", "{}", true, "true"},
      {"is_configured", R"({"sessionToken":5,"input":"x"})", true, "true"},
      {"is_configured", "null", true, "true"},
      {"has_accepted_legal_terms", R"({"input":{"a":1,"a":2}})", true, "true"},
      {"has_accepted_legal_terms", "[1,2,3]", true, "true"},
      {"print_current_window", R"({"sessionToken":false})", true, "null"},
      // Extra keys and fields are ignored; so is a member repeated inside a
      // value the command does not read.
      {"login",
       R"({"input":{"username":"admin","password":"nope-nope","extra":[1]},"sessionToken":5})",
       false, "Invalid username or password."},
      {"list_funds", R"({"sessionToken":"$T","extra":{"k":1,"k":2}})", true, "[]"},
      {"logout", R"({"sessionToken":"not-a-session"})", true, "null"},
      // Array form with one value per field, in field order.
      {"deactivate_user", R"({"input":[987654],"sessionToken":"$T"})", false, ""},
      // Integers at the edges of the signed 64-bit range, and negative zero.
      {"deactivate_user", R"({"input":{"id":9223372036854775807},"sessionToken":"$T"})", false, ""},
      {"reactivate_user", R"({"input":{"id":-9223372036854775808},"sessionToken":"$T"})", false,
       ""},
      {"reactivate_user", R"({"input":{"id":-0},"sessionToken":"$T"})", false, ""},
      // Optional keys missing or null are absent, and the command runs.
      {"save_text_file", R"({"path":)" + path + R"(,"contents":"a,b\n","sessionToken":"$T"})", true,
       "null"},
      {"save_text_file",
       R"({"path":)" + path + R"(,"contents":"a,b\n","sessionToken":"$T","auditAction":null,)" +
           R"("auditEntityType":null,"auditEntityId":null,"auditSummary":null})",
       true, "null"},
      {"save_text_file",
       R"({"path":)" + path + R"(,"contents":"a,b\n","sessionToken":"$T","auditEntityId":100})",
       true, "null"},
      {"quit_app", R"({"whatever":[1,{"x":1,"x":2}]})", true, "null"},
  };
  for (const auto& c : cases) {
    const std::string args = with_token(c.args, admin_token_);
    SCOPED_TRACE(c.cmd + " " + args);
    CommandAnswer a = call(c.cmd, args);
    EXPECT_EQ(a.ok, c.ok) << a.error;
    if (c.ok) {
      EXPECT_EQ(a.json, c.answer);
    } else {
      // Bound and run: the refusal is the command's own, not the binding's.
      EXPECT_FALSE(starts_with(a.error, "invalid args")) << a.error;
      if (!c.answer.empty()) {
        EXPECT_EQ(a.error, c.answer);
      }
    }
  }
  EXPECT_EQ(app_->exits, std::vector<int>{0});
  EXPECT_EQ(window_.prints, 1);
  EXPECT_TRUE(fs::exists(file));

  // The array form binds like the object form.
  CommandAnswer signed_in = call("login", R"({"input":["admin","admin-pass-1"]})");
  ASSERT_TRUE(signed_in.ok) << signed_in.error;
  EXPECT_TRUE(json::parse(signed_in.json)["recoveryKey"].is_null());
}

// Names are matched byte for byte; a name that is not a command is not
// handled, and the not-found text names exactly what was sent.
TEST_F(DispatchBinding, OnlyExactNamesAreCommands) {
  const std::vector<std::string> names = {
      "Login",
      "login ",
      " login",
      "LOGIN",
      "logi",
      "",
      "list_fund",
      "list_funds2",
      "list_conference_remittance_batchesX",  // 35 bytes
      std::string("login\0", 6),
      "create_funds",
      "command_handler",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call_text(name, R"({"sessionToken":"x"})").has_value());
    EXPECT_EQ(command_not_found_text(name), "command " + name + " not found");
  }
  EXPECT_TRUE(call_text("login", "{}").has_value());
  EXPECT_TRUE(call_text("list_conference_remittance_batches", "{}").has_value());
}

// The table holds exactly the commands that are built; every other command
// name answers not found rather than pretending to succeed.
TEST_F(DispatchBinding, TheTableHoldsExactlyTheBuiltCommands) {
  struct Name {
    const char* name;
    bool built;
  };
  const Name names[] = {
      {"list_funds", true},
      {"list_accounts", true},
      {"list_donors", true},
      {"list_donations", true},
      {"list_expenses", true},
      {"list_internal_transfers", true},
      {"list_weekly_batches", true},
      {"list_conference_remittances", true},
      {"list_conference_remittance_batches", true},
      {"list_users", true},
      {"get_storage_locations", true},
      {"print_current_window", true},
      {"quit_app", true},
      {"save_text_file", true},
      {"accept_legal_terms", true},
      {"has_accepted_legal_terms", true},
      {"is_configured", true},
      {"create_initial_setup", true},
      {"login", true},
      {"logout", true},
      {"reset_password_with_recovery", true},
      {"rotate_password_recovery_key", true},
      {"change_password", true},
      {"update_church_profile", true},
      {"save_church_logo", true},
      {"create_user", true},
      {"update_user", true},
      {"deactivate_user", true},
      {"reactivate_user", true},
      {"list_audit_logs", true},
      {"verify_audit_journal_integrity", true},
      {"create_fund", true},
      {"update_fund", true},
      {"update_fund_scope", true},
      {"archive_fund", true},
      {"reactivate_fund", true},
      {"create_account", true},
      {"update_account", true},
      {"archive_account", true},
      {"reactivate_account", true},
      {"create_donor", true},
      {"create_donation", true},
      {"update_donation", true},
      {"void_donation", true},
      {"create_weekly_batch", true},
      {"close_weekly_batch", true},
      {"reopen_weekly_batch", true},
      {"create_expense", true},
      {"update_expense", true},
      {"void_expense", true},
      {"create_internal_transfer", true},
      {"update_internal_transfer", true},
      {"create_conference_remittance", true},
      {"create_conference_remittance_batch", true},
      {"void_conference_remittance_batch", true},
      {"get_conference_report", true},
      {"close_month", true},
      {"reopen_month", true},
      {"close_year", true},
      {"reopen_year", true},
      {"list_monthly_close_statuses", true},
      {"get_monthly_summary", true},
      {"get_annual_summary", true},
      {"get_annual_donor_statements", true},
      {"create_local_backup", true},
      {"create_encrypted_backup", true},
      {"restore_local_backup", true},
      {"restore_encrypted_backup", true},
  };
  ASSERT_EQ(std::size(names), 68u);
  std::size_t built = 0;
  for (const auto& n : names) {
    EXPECT_EQ(command_table().find(n.name) != nullptr, n.built) << n.name;
    built += n.built ? 1 : 0;
  }
  // Nothing registered under a name outside the list, but for the commands
  // of subsystems added to the subsystem list since.
  EXPECT_EQ(command_table().size(), built + added_subsystems().commands.size());
}

// Success answers are compact JSON of the command's kind: a boolean, null,
// a text, a list or a record with its keys in declared order.
TEST_F(DispatchBinding, AnswersAreCompactJsonOfTheCommandsKind) {
  auto ok = [&](const std::string& name, const std::string& args) {
    CommandAnswer a = call(name, with_token(args, admin_token_));
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.json;
  };
  EXPECT_EQ(ok("has_accepted_legal_terms", "{}"), "true");
  EXPECT_EQ(ok("list_donations", R"({"sessionToken":"$T"})"), "[]");
  std::string users = ok("list_users", R"({"sessionToken":"$T"})");
  EXPECT_TRUE(starts_with(users, "[{\"id\":1,\"fullName\":\"Ana Ruiz\",\"username\":\"admin\","))
      << users;
  std::string key = ok("rotate_password_recovery_key", R"({"sessionToken":"$T"})");
  EXPECT_TRUE(starts_with(key, "{\"message\":\"")) << key;
  EXPECT_NE(key.find("\",\"recoveryKey\":\""), std::string::npos) << key;
  EXPECT_EQ(ok("change_password",
               R"({"input":["admin","admin-pass-1","admin-pass-2"],"sessionToken":"$T"})"),
            "\"Password changed successfully.\"");
  std::string profile =
      ok("update_church_profile",
         R"({"input":{"churchName":"Grace \"Hill\"","address":"1 Elm","city":"Salem",)"
         R"("state":"OR","zipCode":"97301","phone":"","email":"","defaultLanguage":)"
         R"("English","dateFormat":"Auto","logoPath":""},"sessionToken":"$T"})");
  EXPECT_TRUE(starts_with(profile, "{\"churchName\":\"Grace \\\"Hill\\\"\",\"address\":\"1 Elm\","))
      << profile;
  std::string check = ok("verify_audit_journal_integrity", R"({"sessionToken":"$T"})");
  EXPECT_TRUE(starts_with(check, "{\"isValid\":true,")) << check;
}

// The table is the one place a command's name is written: a second command
// under a taken name is refused (the program's start-up fails with this
// text) and the first stays bound; the binding reads its arguments under
// the name it was added with; names of any length are commands.
TEST(CommandTableTest, ANameIsWrittenOnceAndATakenNameIsRefused) {
  CommandTable table;
  auto echo_name = [](const Args& args, CommandContext&) {
    auto text = args.text("missing");
    return CommandAnswer::failure(text ? "read" : text.error());
  };
  table.add("a", echo_name);
  const std::string long_name(200, 'x');
  table.add(long_name, echo_name);
  try {
    table.add("a", [](const Args&, CommandContext&) { return CommandAnswer::value("null"); });
    ADD_FAILURE() << "a taken name was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "command a is registered twice");
  }
  EXPECT_EQ(table.size(), 2u);

  TempDir dir;
  auto db = Db::open(dir.path() / "t.sqlite3");
  ASSERT_TRUE(db.has_value()) << db.error();
  AppState state(std::move(*db), dir.path());
  struct NoApp : AppHandle {
    Result<std::filesystem::path> app_data_dir() const override { return fail("none"); }
    void exit(int) override {}
  } app;
  CommandContext ctx{state, app, nullptr};
  for (const std::string& name : {std::string("a"), long_name}) {
    auto answer = command_handler(table, name, json::object(), ctx);
    ASSERT_TRUE(answer.has_value()) << name;
    EXPECT_EQ(answer->error, "invalid args `missing` for command `" + name + "`: command " + name +
                                 " missing required key missing");
  }
}

// An exception escaping a command becomes that call's error text; the lock
// it held stays poisoned for every later command.
TEST_F(DispatchBinding, AnExceptionIsTheAnswerAndPoisonsTheLockItHeld) {
  CommandTable table;
  table.add("throw_inside_db", [](const Args&, CommandContext& ctx) -> CommandAnswer {
    auto conn = ctx.state.db.lock();
    if (!conn) return CommandAnswer::failure(conn.error());
    throw std::runtime_error("disk caught fire");
  });
  table.add("throw_json_error", [](const Args& args, CommandContext&) -> CommandAnswer {
    return CommandAnswer::value(args.json().at("missing").get<std::string>());
  });
  table.add("throw_anything", [](const Args&, CommandContext&) -> CommandAnswer { throw 42; });
  CommandContext ctx{state(), *app_, nullptr};

  auto json_error = command_handler(table, "throw_json_error", json::object(), ctx);
  ASSERT_TRUE(json_error && !json_error->ok);
  EXPECT_NE(json_error->error.find("missing"), std::string::npos) << json_error->error;
  auto anything = command_handler(table, "throw_anything", json::object(), ctx);
  ASSERT_TRUE(anything && !anything->ok);
  EXPECT_FALSE(anything->error.empty());
  // Neither held a lock: the database is still usable.
  auto listed = call("list_funds", with_token(R"({"sessionToken":"$T"})", admin_token_));
  EXPECT_TRUE(listed.ok) << listed.error;
  EXPECT_FALSE(state().db.is_poisoned());

  auto fire = command_handler(table, "throw_inside_db", json::object(), ctx);
  ASSERT_TRUE(fire.has_value());
  EXPECT_FALSE(fire->ok);
  EXPECT_EQ(fire->error, "disk caught fire");
  EXPECT_TRUE(state().db.is_poisoned());

  // The gate still runs (it takes only AppSessions), then AppDb refuses.
  auto after = call("list_funds", with_token(R"({"sessionToken":"$T"})", admin_token_));
  ASSERT_FALSE(after.ok);
  EXPECT_EQ(after.error, "poisoned lock: another task failed inside");
  auto configured = call("is_configured", "{}");
  ASSERT_FALSE(configured.ok);
  EXPECT_EQ(configured.error, "poisoned lock: another task failed inside");
  // Other shared states are untouched.
  EXPECT_FALSE(state().sessions.is_poisoned());
  EXPECT_EQ(call("logout", with_token(R"({"sessionToken":"$T"})", admin_token_)).json, "null");
}

// Arguments arrive as one JSON text; a member repeated in the call itself or
// among its arguments makes the request unreadable, one repeated deeper is
// left for the record reader.
TEST(DispatchRequestText, DuplicatesAreRefusedOrNotedByDepth) {
  EXPECT_FALSE(parse_request(R"({"cmd":"login","cmd":"logout","args":{}})"));
  auto top = parse_request(R"({"cmd":"login","args":{"input":1,"input":2}})");
  ASSERT_FALSE(top);
  EXPECT_NE(top.error().find("duplicate field `input`"), std::string::npos) << top.error();

  auto deep = parse_request(R"({"cmd":"login","args":{"input":{"a":1,"a":2,"b":1,"b":1}}})");
  ASSERT_TRUE(deep) << deep.error();
  const json& input = (*deep)["args"]["input"];
  auto opened = InputReader::open(input, "LoginInput", 2);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "duplicate field `a` (struct LoginInput)");
  // Records nested in a record's list are read with the same rule.
  auto nested = parse_request(R"({"cmd":"x","args":{"input":{"lines":[{"k":1},{"k":1,"k":2}]}}})");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_TRUE(InputReader::open((*nested)["args"]["input"]["lines"][0], "Line", 1));
  EXPECT_FALSE(InputReader::open((*nested)["args"]["input"]["lines"][1], "Line", 1));

  // The note's own member name cannot be sent.
  std::string forged = R"({"cmd":"login","args":{"input":{"\u0000duplicate member":"x"}}})";
  EXPECT_FALSE(parse_request(forged));
  // The strict reader refuses a repeat at any depth, and anything after the value.
  EXPECT_FALSE(parse_arguments(R"({"a":{"b":{"c":1,"c":1}}})"));
  EXPECT_FALSE(parse_arguments(R"({"a":1} {"a":1})"));
  EXPECT_TRUE(parse_arguments(R"({"a":{"b":1},"c":{"b":1}})"));
  EXPECT_FALSE(parse_request("{\"cmd\":"));
}

// Nesting is refused past a fixed depth, before any value is built, so a
// hostile request cannot exhaust the stack of anything that walks it.
TEST(DispatchRequestText, NestingDeeperThanTheLimitIsRefused) {
  auto nested = [](std::size_t levels, const char* open, const char* close) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    text += "1";
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
  };
  // The envelope and its args object are two of the levels.
  auto request = [&](std::size_t levels) {
    return R"({"cmd":"x","args":)" + nested(levels - 1, R"({"a":)", "}") + "}";
  };
  EXPECT_TRUE(parse_request(request(kMaxJsonNesting)));
  for (std::size_t levels : {kMaxJsonNesting + 1, std::size_t{100000}}) {
    auto refused = parse_request(request(levels));
    ASSERT_FALSE(refused) << levels;
    EXPECT_EQ(refused.error(), kJsonTooDeepText);
  }
  EXPECT_TRUE(parse_arguments(nested(kMaxJsonNesting, "[", "]")));
  EXPECT_FALSE(parse_arguments(nested(kMaxJsonNesting + 1, "[", "]")));
  EXPECT_FALSE(parse_arguments(nested(kMaxJsonNesting + 1, "[{\"a\":", "}]")));
}

// Whole-number JSON integers within the signed 64-bit range, nothing else.
TEST(DispatchRequestText, IntegersAreWholeAndWithinRange) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-0", true, 0},
      {"100", true, 100},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"18446744073709551616", false, 0},
      {"1e2", false, 0},
      {"1E2", false, 0},
      {"5.0", false, 0},
      {"0.5", false, 0},
      {"-1.0e0", false, 0},
      {"\"7\"", false, 0},
      {"true", false, 0},
      {"null", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_arguments(c.text);
    ASSERT_TRUE(v) << v.error();
    auto n = json_to_i64(*v);
    EXPECT_EQ(n.has_value(), c.ok);
    if (c.ok && n) {
      EXPECT_EQ(*n, c.value);
    }
  }
}
