// The fund and account commands through the dispatcher: the order of their
// refusals, the stored rows, one audit row and one journal event per change
// with the exact images, nothing written on refusal, and the answered list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "admin_test_support.h"
#include "host/dispatch.h"

using namespace pennaroy;
using namespace pennaroy::testing;
using nlohmann::json;

namespace {

// The refusal expected for the Viewer session on each of the nine fund and account commands in the
// gate test; Admin and Treasurer sessions pass this gate.
constexpr const char* kMoneyDenied =
    "Permission denied. This action requires Admin or Treasurer role.";
// Expected for a token that was never opened in the session map, such as "no-such-token" below.
constexpr const char* kExpired = "Session expired. Please sign in again.";

// Signed-in sessions are made directly (no first-run setup, no password
// hashing): the gates only read the session map.
class FundCommands : public AdminFixture {
 protected:
  // Calls AccessFixture's SetUp by name, not AdminFixture's, so only the base state is prepared;
  // the two sessions are put straight into the session map.
  void SetUp() override {
    AccessFixture::SetUp();
    // CommandContext needs an app reference, and the app can only be built once the fixture's
    // directory exists, so it is held by pointer and made here.
    app_ = std::make_unique<FakeApp>(dir_.path());
    treasurer_ = *open_session(state().sessions, "tess", "Treasurer");
    viewer_ = *open_session(state().sessions, "vic", "Viewer");
  }

  // Sends the input wrapped as {"input": ..., "sessionToken": ...}, with the treasurer's token
  // when none is given; a null optional from command_handler means the name is not a registered
  // command.
  CommandAnswer call(const std::string& name, const json& input,
                     const std::string* token = nullptr) {
    json args = {{"input", input}, {"sessionToken", token ? *token : treasurer_}};
    CommandContext ctx{state(), *app_, nullptr};
    auto answer = command_handler(name, args, ctx);
    EXPECT_TRUE(answer.has_value()) << name << " is not a command";
    // A failure answer keeps callers working after the test has already been marked failed.
    return answer.value_or(CommandAnswer::failure("not handled"));
  }

  // The answer's JSON on success; the test fails otherwise.
  json ok(const std::string& name, const json& input) {
    // Fails the test on refusal and prints the error, so a wrong refusal shows its text.
    CommandAnswer a = call(name, input);
    EXPECT_TRUE(a.ok) << name << " " << input.dump() << ": " << a.error;
    // On failure this returns a null json, whose size() is 0, so later size checks fail instead of
    // crashing.
    return a.ok ? json::parse(a.json) : json();
  }

  std::string err(const std::string& name, const json& input, const std::string* token = nullptr) {
    // Fails the test when the command unexpectedly succeeds, printing the JSON it answered.
    CommandAnswer a = call(name, input, token);
    EXPECT_FALSE(a.ok) << name << " " << input.dump() << " answered " << a.json;
    return a.error;
  }

  // Counts audit rows; tests compare it before and after a command to prove that a refusal or
  // no-op wrote nothing.
  std::int64_t audit_count() { return count("SELECT COUNT(*) FROM audit_logs"); }

  // The last audit row, also checked against its journal event.
  AuditRowText last_audit() {
    // Audit rows and outbox events are paired by position, so their counts must match exactly.
    auto rows = audit_rows();
    auto events = outbox_rows();
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rows.size(), events.size());
    if (rows.empty() || events.empty()) return {};
    const AuditRowText& row = rows.back();
    const OutboxRow& event = events.back();
    EXPECT_EQ(event.action, row.action);
    EXPECT_EQ(event.entity_type, row.entity_type);
    EXPECT_EQ(event.entity_id, row.entity_id);
    EXPECT_EQ(event.summary, row.summary);
    EXPECT_EQ(event.before_json, row.before_json);
    EXPECT_EQ(event.after_json, row.after_json);
    // The event must already be marked exported when the command has answered, not left for later.
    EXPECT_TRUE(event.exported);
    return row;
  }

  // One audit row and one journal line more than before, the chain sound.
  void expect_one_more_change(std::int64_t before) {
    // Takes a count read before the command; exactly one new audit row, plus a sound journal
    // chain, shows that one change was recorded once.
    EXPECT_EQ(audit_count(), before + 1);
    expect_journal_sound();
  }

  // Built in SetUp and kept alive for the whole test because each CommandContext borrows it by
  // reference.
  std::unique_ptr<FakeApp> app_;
  std::string treasurer_;
  std::string viewer_;
};

// The gate answers before any input check, and the input checks before the
// lock; every refusal leaves the database as it was.
TEST_F(FundCommands, GateThenInputThenLockAndRefusalsWriteNothing) {
  // Rows with id 1 exist, so commands that read a row could get past a not-found check if the gate
  // let them.
  exec(
      "INSERT INTO funds (name) VALUES ('General'), ('Missions');"
      "INSERT INTO accounts (name) VALUES ('Checking'), ('Savings');");
  // Never opened, so it is an expired or unknown session.
  const std::string expired = "no-such-token";
  struct Case {
    const char* command;
    json input;
  };
  // Each input is invalid (blank names) or names a real row. A Viewer that got "Fund name is
  // required." would show the input check running before the gate.
  const std::vector<Case> cases = {
      {"create_fund", {{"name", " "}, {"description", ""}}},
      {"update_fund", {{"id", 1}, {"name", ""}, {"description", ""}, {"fundScope", ""}}},
      {"update_fund_scope", {{"id", 1}, {"fundScope", "custom"}}},
      {"archive_fund", {{"id", 1}}},
      {"reactivate_fund", {{"id", 1}}},
      {"create_account",
       {{"name", ""}, {"accountType", ""}, {"openingBalanceCents", 0}, {"description", ""}}},
      {"update_account", {{"id", 1}, {"name", ""}, {"accountType", ""}, {"description", ""}}},
      {"archive_account", {{"id", 1}}},
      {"reactivate_account", {{"id", 1}}},
  };
  // Every command is tried under both refusing tokens.
  for (const auto& c : cases) {
    EXPECT_EQ(err(c.command, c.input, &viewer_), kMoneyDenied) << c.command;
    EXPECT_EQ(err(c.command, c.input, &expired), kExpired) << c.command;
  }
  // The treasurer passes the gate, so the same inputs now reach the input check; the indices pick
  // create_fund, update_fund, create_account and update_account from the cases above.
  EXPECT_EQ(err("create_fund", cases[0].input), "Fund name is required.");
  EXPECT_EQ(err("update_fund", cases[1].input), "Fund name is required.");
  EXPECT_EQ(err("create_account", cases[5].input), "Account name is required.");
  EXPECT_EQ(err("update_account", cases[6].input), "Account name is required.");

  // A record the reader refuses is answered by the binding; nothing runs.
  EXPECT_EQ(err("create_fund", {{"name", "Roof"}}),
            "invalid args `input` for command `create_fund`: missing field `description` "
            "(struct NewFundInput)");
  // update_fund refuses a null fundScope at the reader, while create_fund accepts a null
  // fundScope, as the next test shows.
  EXPECT_EQ(
      err("update_fund", {{"id", 1}, {"name", "X"}, {"description", ""}, {"fundScope", nullptr}}),
      "invalid args `input` for command `update_fund`: invalid type: null, expected a string "
      "(field `fundScope` of struct UpdateFundInput)");

  // Neither audit rows nor journal events were written by any refusal above.
  EXPECT_EQ(audit_count(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox"), 0);
  // The seeded rows still carry their defaults: active, local scope, account type Checking.
  EXPECT_EQ(text("SELECT group_concat(name || is_active || fund_scope, ',') FROM funds"),
            "General1local,Missions1local");
  EXPECT_EQ(text("SELECT group_concat(name || is_active || account_type, ',') FROM accounts"),
            "Checking1Checking,Savings1Checking");

  // Input checks come before the lock: with AppDb poisoned, a blank name is
  // still answered with its own text.
  {
    // The guard is scoped so the lock is released before the commands run; the poison stays on the
    // shared AppDb.
    auto db = state().db.lock();
    ASSERT_TRUE(db);
    db->poison();
  }
  EXPECT_EQ(err("create_fund", cases[0].input), "Fund name is required.");
  EXPECT_EQ(err("create_account", cases[5].input), "Account name is required.");
  // archive_fund has no input to check, so it goes straight to the lock and answers the poison
  // text.
  EXPECT_EQ(err("archive_fund", {{"id", 1}}), "poisoned lock: another task failed inside");
}

TEST_F(FundCommands, CreateFundTrimsNormalisesAndAnswersTheSortedList) {
  struct Case {
    json input;
    const char* stored_scope;
  };
  // fundScope is trimmed and kept only when it is "custom" or "conference"; null, empty and the
  // capitalised "Conference" are stored as "local".
  const std::vector<Case> cases = {
      {{{"name", "  Building Fund\t"}, {"description", ""}}, "local"},
      {{{"name", "alms"}, {"description", " poor box "}, {"fundScope", nullptr}}, "local"},
      {{{"name", "Camp"}, {"description", ""}, {"fundScope", ""}}, "local"},
      {{{"name", "District"}, {"description", ""}, {"fundScope", "Conference"}}, "local"},
      {{{"name", "Events"}, {"description", ""}, {"fundScope", " custom "}}, "custom"},
      {{{"name", "Field"}, {"description", ""}, {"fundScope", "conference"}}, "conference"},
  };
  json list;
  // Each create answers the whole list; ids start at 1 in a fresh database, so the i-th fund gets
  // id i + 1.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto before = audit_count();
    list = ok("create_fund", cases[i].input);
    expect_one_more_change(before);
    auto row = last_audit();
    EXPECT_EQ(row.action, "create");
    EXPECT_EQ(row.entity_type, "fund");
    EXPECT_EQ(row.entity_id, static_cast<std::int64_t>(i + 1));
    // A create has no before image, so it is stored as an empty string.
    EXPECT_EQ(row.before_json, "");
    EXPECT_EQ(text("SELECT fund_scope FROM funds WHERE id = " + std::to_string(i + 1)),
              cases[i].stored_scope);
  }
  auto first = audit_rows().front();
  EXPECT_EQ(first.summary, "Fund created: Building Fund");
  // The tab and spaces around the name are trimmed; audit images list keys alphabetically, unlike
  // the answered list.
  EXPECT_EQ(first.after_json, R"({"description":"","fundScope":"local","name":"Building Fund"})");
  // The description is trimmed too: " poor box " becomes "poor box".
  EXPECT_EQ(audit_rows()[1].after_json,
            R"({"description":"poor box","fundScope":"local","name":"alms"})");

  // Ordered by name without regard to ASCII case; keys in record order.
  ASSERT_EQ(list.size(), 6u);
  // "alms" sorts before "Building Fund" even though 'a' (97) follows 'B' (66) in ASCII, which
  // proves the order ignores case.
  EXPECT_EQ(list[0]["name"], "alms");
  EXPECT_EQ(list[1]["name"], "Building Fund");
  // The raw answer is read as text so the key order, not just the values, can be compared; "Zion"
  // sorts last and leaves alms first with id 2.
  CommandAnswer raw = call("create_fund", {{"name", "Zion"}, {"description", "z"}});
  ASSERT_TRUE(raw.ok) << raw.error;
  // Only the first element is compared, cut off at its first "},".
  EXPECT_EQ(raw.json.substr(0, raw.json.find("},") + 1),
            R"([{"id":2,"name":"alms","description":"poor box","isDefault":false,)"
            R"("fundScope":"local","status":"Active"})");
}

TEST_F(FundCommands, NamesStayUniqueWithoutRegardToAsciiCase) {
  exec("INSERT INTO funds (name, is_active) VALUES ('General', 1), ('Old Roof', 0);");
  const std::string taken = "Another fund already uses this name.";
  // The clash is found against an archived fund, and without regard to case.
  EXPECT_EQ(err("create_fund", {{"name", "old ROOF"}, {"description", ""}}), taken);
  // update: the name rule runs before the row is read.
  EXPECT_EQ(
      err("update_fund", {{"id", 99}, {"name", "general"}, {"description", ""}, {"fundScope", ""}}),
      taken);
  // With a free name, id 99 reaches the row read and is not found; with a taken name (above) the
  // name rule answered first.
  EXPECT_EQ(
      err("update_fund", {{"id", 99}, {"name", "Free"}, {"description", ""}, {"fundScope", ""}}),
      "Fund was not found.");
  // Renaming to an archived fund's name in another case is still refused.
  EXPECT_EQ(
      err("update_fund", {{"id", 1}, {"name", "OLD roof"}, {"description", ""}, {"fundScope", ""}}),
      taken);
  EXPECT_EQ(audit_count(), 0);

  // A fund may keep its own name or change only its letter case.
  const auto before = audit_count();
  // Only the fund's own row is left out of the name rule, so "GENERAL" is allowed for id 1, and
  // the surrounding spaces are trimmed.
  json list = ok("update_fund",
                 {{"id", 1}, {"name", " GENERAL "}, {"description", "d"}, {"fundScope", "custom"}});
  expect_one_more_change(before);
  // "GENERAL" sorts before "Old Roof" without regard to case.
  EXPECT_EQ(list[0]["name"], "GENERAL");
  auto row = last_audit();
  EXPECT_EQ(row.action, "update");
  EXPECT_EQ(row.summary, "Fund updated: GENERAL");
  // Update images carry status, unlike create images, though update_fund never changes it.
  EXPECT_EQ(row.before_json,
            R"({"description":"","fundScope":"local","name":"General","status":"Active"})");
  EXPECT_EQ(row.after_json,
            R"({"description":"d","fundScope":"custom","name":"GENERAL","status":"Active"})");
}

TEST_F(FundCommands, UpdateAndRescopeWorkOnArchivedAndDefaultFunds) {
  exec(
      "INSERT INTO funds (name, is_active, is_default, fund_scope) VALUES "
      "('Old Roof', 0, 0, 'local'), ('General', 1, 1, 'local');");
  // An archived fund can be edited; the unknown scope "x" is stored as "local" and the fund stays
  // Inactive.
  ok("update_fund",
     {{"id", 1}, {"name", "Roof 1990"}, {"description", "done"}, {"fundScope", "x"}});
  auto row = last_audit();
  EXPECT_EQ(row.before_json,
            R"({"description":"","fundScope":"local","name":"Old Roof","status":"Inactive"})");
  EXPECT_EQ(row.after_json,
            R"({"description":"done","fundScope":"local","name":"Roof 1990","status":"Inactive"})");
  EXPECT_EQ(count("SELECT is_active FROM funds WHERE id = 1"), 0);

  // Saving unchanged values still writes and audits.
  ok("update_fund",
     {{"id", 1}, {"name", "Roof 1990"}, {"description", "done"}, {"fundScope", "x"}});
  // Each last_audit call re-checks the newest row against its event; equal images show the
  // unchanged save still wrote an audit row.
  EXPECT_EQ(last_audit().before_json, last_audit().after_json);

  EXPECT_EQ(err("update_fund_scope", {{"id", 42}, {"fundScope", "custom"}}), "Fund was not found.");
  const auto before = audit_count();
  // Rescoping trims the value; its images carry only fundScope and name.
  ok("update_fund_scope", {{"id", 2}, {"fundScope", " conference "}});
  expect_one_more_change(before);
  row = last_audit();
  EXPECT_EQ(row.action, "update");
  EXPECT_EQ(row.entity_id, 2);
  EXPECT_EQ(row.summary, "Fund destination updated: General");
  EXPECT_EQ(row.before_json, R"({"fundScope":"local","name":"General"})");
  EXPECT_EQ(row.after_json, R"({"fundScope":"conference","name":"General"})");
  // The same scope again: written, with equal images.
  ok("update_fund_scope", {{"id", 2}, {"fundScope", "conference"}});
  EXPECT_EQ(last_audit().before_json, last_audit().after_json);
  // Both rescopes were recorded, the second with nothing changed.
  EXPECT_EQ(audit_count(), before + 2);
}

TEST_F(FundCommands, ArchiveAndReactivateFollowTheirRules) {
  exec(
      "INSERT INTO funds (name, is_active, is_default) VALUES "
      "('General', 1, 1), ('Missions', 1, 0), ('Old Roof', 0, 0), ('Old Default', 0, 1);");
  // Archived fund 4 is also default and is refused, so the default rule runs before the
  // already-archived no-op.
  EXPECT_EQ(err("archive_fund", {{"id", 1}}), "Default funds cannot be archived.");
  EXPECT_EQ(err("archive_fund", {{"id", 4}}), "Default funds cannot be archived.");
  EXPECT_EQ(err("archive_fund", {{"id", 9}}), "Fund was not found.");
  EXPECT_EQ(err("reactivate_fund", {{"id", 9}}), "Fund was not found.");
  // Already archived / already active: the list, nothing written.
  EXPECT_EQ(ok("archive_fund", {{"id", 3}}).size(), 4u);
  EXPECT_EQ(ok("reactivate_fund", {{"id", 2}}).size(), 4u);
  EXPECT_EQ(audit_count(), 0);

  // The one other active fund is a default one: it counts.
  json list = ok("archive_fund", {{"id", 2}});
  expect_one_more_change(0);
  auto row = last_audit();
  EXPECT_EQ(row.action, "archive");
  EXPECT_EQ(row.summary, "Fund archived: Missions");
  EXPECT_EQ(row.before_json, R"({"name":"Missions","status":"Active"})");
  EXPECT_EQ(row.after_json, R"({"name":"Missions","status":"Inactive"})");
  // Sorted by name: General, Missions, Old Default, Old Roof.
  EXPECT_EQ(list[1]["name"], "Missions");
  EXPECT_EQ(list[1]["status"], "Inactive");

  // The last active fund stays (make General a plain fund first).
  exec("UPDATE funds SET is_default = 0 WHERE id = 1");
  // Missions is archived and funds 3 and 4 are inactive, so General is the only active fund left.
  EXPECT_EQ(err("archive_fund", {{"id", 1}}), "At least one active fund is required.");

  // Reactivation needs the name to be free, also for a fund already active.
  exec("INSERT INTO funds (name) VALUES ('old roof'), ('GENERAL')");
  EXPECT_EQ(err("reactivate_fund", {{"id", 3}}), "Another fund already uses this name.");
  // General is already active, yet the name rule still refuses, so it runs before the
  // already-active no-op.
  EXPECT_EQ(err("reactivate_fund", {{"id", 1}}), "Another fund already uses this name.");
  EXPECT_EQ(count("SELECT is_active FROM funds WHERE id = 3"), 0);
  // Still only the archive of Missions.
  EXPECT_EQ(audit_count(), 1);

  ok("reactivate_fund", {{"id", 2}});
  expect_one_more_change(1);
  row = last_audit();
  EXPECT_EQ(row.action, "reactivate");
  EXPECT_EQ(row.summary, "Fund reactivated: Missions");
  EXPECT_EQ(row.before_json, R"({"name":"Missions","status":"Inactive"})");
  EXPECT_EQ(row.after_json, R"({"name":"Missions","status":"Active"})");
}

TEST_F(FundCommands, AccountsKeepTheirOpeningBalance) {
  // Name, type and description are trimmed; a negative opening balance is accepted.
  CommandAnswer created = call("create_account", {{"name", " Bank "},
                                                  {"accountType", " Savings"},
                                                  {"openingBalanceCents", -250},
                                                  {"description", " main "}});
  ASSERT_TRUE(created.ok) << created.error;
  expect_one_more_change(0);
  auto row = last_audit();
  EXPECT_EQ(row.action, "create");
  EXPECT_EQ(row.entity_type, "account");
  EXPECT_EQ(row.entity_id, 1);
  EXPECT_EQ(row.summary, "Account created: Bank");
  EXPECT_EQ(row.before_json, "");
  EXPECT_EQ(
      row.after_json,
      R"({"accountType":"Savings","description":"main","name":"Bank","openingBalanceCents":-250})");
  // The answer lists keys in record order, with status before description.
  EXPECT_EQ(created.json,
            R"([{"id":1,"name":"Bank","accountType":"Savings","openingBalanceCents":-250,)"
            R"("status":"Active","description":"main"}])");

  ok("create_account",
     {{"name", "box"}, {"accountType", "cash"}, {"openingBalanceCents", 0}, {"description", ""}});
  // The lowercase "cash" was not kept; it was stored as "Checking", while " Savings" above was
  // kept once trimmed.
  EXPECT_EQ(text("SELECT account_type FROM accounts WHERE id = 2"), "Checking");
  EXPECT_EQ(
      err("create_account",
          {{"name", "BANK"}, {"accountType", ""}, {"openingBalanceCents", 1}, {"description", ""}}),
      "Another account already uses this name.");

  // An edit never touches the opening balance, even when one is sent.
  exec("UPDATE accounts SET is_active = 0 WHERE id = 1");
  // The extra openingBalanceCents field is accepted by the reader and ignored by the update.
  ok("update_account", {{"id", 1},
                        {"name", "Bank Two"},
                        {"accountType", "External"},
                        {"description", "moved"},
                        {"openingBalanceCents", 999}});
  row = last_audit();
  EXPECT_EQ(row.summary, "Account updated: Bank Two");
  EXPECT_EQ(
      row.before_json,
      R"({"accountType":"Savings","description":"main","name":"Bank","openingBalanceCents":-250,"status":"Inactive"})");
  EXPECT_EQ(
      row.after_json,
      R"({"accountType":"External","description":"moved","name":"Bank Two","openingBalanceCents":-250,"status":"Inactive"})");
  EXPECT_EQ(count("SELECT opening_balance_cents FROM accounts WHERE id = 1"), -250);
  EXPECT_EQ(count("SELECT is_active FROM accounts WHERE id = 1"), 0);
  // Two creates and one update; the refused create wrote nothing.
  EXPECT_EQ(audit_count(), 3);

  // As for funds, the name rule answers before the row is read: id 7 with a taken name gets the
  // name error, and with a free name gets not found.
  EXPECT_EQ(
      err("update_account", {{"id", 7}, {"name", "BOX"}, {"accountType", ""}, {"description", ""}}),
      "Another account already uses this name.");
  EXPECT_EQ(
      err("update_account", {{"id", 7}, {"name", "New"}, {"accountType", ""}, {"description", ""}}),
      "Account was not found.");
  EXPECT_EQ(audit_count(), 3);
  expect_journal_sound();
}

TEST_F(FundCommands, AccountArchiveAndReactivate) {
  exec(
      "INSERT INTO accounts (name, opening_balance_cents, is_active) VALUES "
      "('Checking', 5000, 1), ('Old Safe', 0, 0);");
  // Already archived: the list, even with no other account active.
  exec("UPDATE accounts SET is_active = 0 WHERE id = 1");
  // Account 2 is already archived, so the list comes back even though no account is active; this
  // no-op is checked before the last-active rule.
  EXPECT_EQ(ok("archive_account", {{"id", 2}}).size(), 2u);
  exec("UPDATE accounts SET is_active = 1 WHERE id = 1");
  // Only account 1 is active, so it cannot be archived.
  EXPECT_EQ(err("archive_account", {{"id", 1}}), "At least one active account is required.");
  EXPECT_EQ(err("archive_account", {{"id", 5}}), "Account was not found.");
  EXPECT_EQ(err("reactivate_account", {{"id", 5}}), "Account was not found.");
  // Already active: the two-account list, nothing written.
  EXPECT_EQ(ok("reactivate_account", {{"id", 1}}).size(), 2u);
  EXPECT_EQ(audit_count(), 0);

  ok("reactivate_account", {{"id", 2}});
  auto row = last_audit();
  EXPECT_EQ(row.action, "reactivate");
  EXPECT_EQ(row.summary, "Account reactivated: Old Safe");
  EXPECT_EQ(row.before_json, R"({"name":"Old Safe","status":"Inactive"})");
  EXPECT_EQ(row.after_json, R"({"name":"Old Safe","status":"Active"})");

  // A balance of 50.00 does not stop the archive.
  json list = ok("archive_account", {{"id", 1}});
  row = last_audit();
  EXPECT_EQ(row.action, "archive");
  EXPECT_EQ(row.summary, "Account archived: Checking");
  EXPECT_EQ(row.before_json, R"({"name":"Checking","status":"Active"})");
  EXPECT_EQ(row.after_json, R"({"name":"Checking","status":"Inactive"})");
  EXPECT_EQ(list[0]["status"], "Inactive");

  exec("INSERT INTO accounts (name) VALUES ('CHECKING')");
  // A new active "CHECKING" takes the name, so archived account 1 cannot come back.
  EXPECT_EQ(err("reactivate_account", {{"id", 1}}), "Another account already uses this name.");
  EXPECT_EQ(count("SELECT is_active FROM accounts WHERE id = 1"), 0);
  // One reactivation and one archive.
  EXPECT_EQ(audit_count(), 2);
  expect_journal_sound();
}

// A failure inside the audited change leaves neither the row change nor an
// audit row nor an event behind.
TEST_F(FundCommands, FailedAuditRowRollsTheChangeBack) {
  // Two funds, so archiving one is not refused by the last-active rule and reaches the audited
  // write.
  exec(
      "INSERT INTO funds (name) VALUES ('General'), ('Missions');"
      "INSERT INTO accounts (name) VALUES ('Checking');");
  // From here each audited change fails with "audit row refused".
  refuse_audit_rows();
  EXPECT_EQ(err("create_fund", {{"name", "Roof"}, {"description", ""}}), "audit row refused");
  EXPECT_EQ(err("update_fund", {{"id", 1}, {"name", "G"}, {"description", ""}, {"fundScope", ""}}),
            "audit row refused");
  EXPECT_EQ(err("archive_fund", {{"id", 2}}), "audit row refused");
  EXPECT_EQ(
      err("create_account",
          {{"name", "Cash"}, {"accountType", ""}, {"openingBalanceCents", 1}, {"description", ""}}),
      "audit row refused");
  // The rows are as seeded: no created fund, no rename, and Missions still active.
  EXPECT_EQ(text("SELECT group_concat(name || is_active, ',') FROM funds"), "General1,Missions1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox"), 0);
}

}  // namespace
