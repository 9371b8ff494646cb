// Conference remittances and remittance batches: the refusals of the three
// commands in their order, the per-fund sums of a batch, the overflow guard,
// the batch and void transactions rolling back whole on a failure inside
// them, the audit images, and a journal write failing after the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/log.h"
#include "payments_test_support.h"

namespace pennaroy::testing {
namespace {

using nlohmann::json;

// Every test below starts from this fixture's funds, accounts, July gifts and a closed June, so
// the balances named in the expected refusal texts all come from SetUp.
class PaymentsRemittances : public PaymentsFixture {
 protected:
  // Checking opens at zero, so its 610.00 comes only from the three gifts, and it can pay any
  // remittance the fund checks allow.
  void SetUp() override {
    PaymentsFixture::SetUp();
    add_fund("Missions", "conference");
    add_fund("Youth", "conference");
    // General is local, so naming it in a remittance reaches the scope refusal rather than a
    // lookup failure.
    add_fund("General", "local");
    // This conference fund is inactive, so it tests the activity check separately from the scope
    // check.
    add_fund("Old Conference", "conference", false);
    add_account("Checking", 0);
    // Petty opens at 100 cents ($1.00) and receives no gifts, so a remittance from it passes the
    // fund checks and then fails on the account balance.
    add_account("Petty", 100);
    // The large opening balance means a refusal naming this account can only come from its being
    // inactive.
    add_account("Old Account", 100000, false);
    // Missions 60.00, Youth 50.00, General 500.00, all in Checking (610.00).
    add_donation("2024-07-01", "Missions", "Checking", 6000);
    add_donation("2024-07-01", "Youth", "Checking", 5000);
    add_donation("2024-07-01", "General", "Checking", 50000);
    // June is closed while the gifts and default dates fall in July, so only inputs dated in June
    // hit kClosedMonth.
    close_month(2024, 6);
  }
  // The journal test installs a sink that captures a local vector, and clearing it here keeps
  // later tests from writing into a destroyed vector.
  void TearDown() override { set_log_sink(nullptr); }

  // Builds a complete valid remittance and overlays changes with json update, so a key in changes
  // replaces the default; for example {{"amountCents", 0}} leaves every other field valid.
  static json single(json changes = json::object()) {
    json in = {{"date", "2024-07-15"},
               {"fund", "Missions"},
               {"account", "Checking"},
               {"amountCents", 1000},
               {"recipient", "North Conference"},
               {"reference", "R-1"},
               {"notes", ""}};
    if (!changes.is_null()) in.update(changes);
    return in;
  }

  // One batch line, with notes empty unless given.
  static json line(const std::string& fund, std::int64_t cents, const std::string& notes = "") {
    return {{"fund", fund}, {"amountCents", cents}, {"notes", notes}};
  }

  // Same overlay pattern as single, with the given lines moved into the input.
  static json batch(json lines, json changes = json::object()) {
    json in = {{"date", "2024-07-15"}, {"account", "Checking"}, {"recipient", "North Conference"},
               {"reference", "R-7"},   {"notes", ""},           {"lines", std::move(lines)}};
    if (!changes.is_null()) in.update(changes);
    return in;
  }

  // Rows that a batch command writes; a refused or rolled-back one leaves all at zero.
  void expect_no_batch_written() {
    EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittance_batches"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittances"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox"), 0);
    // journal_line_count returns a size_t, hence the unsigned zero.
    EXPECT_EQ(journal_line_count(), 0u);
  }

  // sqlite3_get_autocommit is nonzero only when no explicit transaction is open, so true means a
  // failed command rolled back rather than leaving BEGIN pending.
  bool no_transaction_open() {
    auto conn = state().db.lock();
    EXPECT_TRUE(conn);
    return sqlite3_get_autocommit((*conn)->handle()) != 0;
  }
};

// Each case also spoils fields that later checks reject, so the message that wins shows which
// check comes first.
TEST_F(PaymentsRemittances, SingleRemittanceRefusesInTheOrderOfItsChecks) {
  struct Case {
    const char* what;
    json changes;
    std::string text;
  };
  // For example, the first case blanks date, fund, account and recipient too, yet gets the amount
  // message, so the amount is checked before any text. The closed-month case uses an unknown fund,
  // which shows that the month is checked before the fund lookup. The fund-short case asks 6001 of
  // Missions' 6000. The account-short case asks 101 of Petty's 100 while Missions still covers it.
  const std::vector<Case> cases = {
      {"zero amount with every text blank",
       {{"amountCents", 0}, {"date", ""}, {"fund", ""}, {"account", ""}, {"recipient", ""}},
       "Amount must be greater than zero."},
      {"blank date", {{"date", " "}, {"fund", ""}}, "Remittance date is required."},
      {"blank fund", {{"fund", "\t"}, {"account", ""}}, "Choose a conference fund."},
      {"blank account",
       {{"account", ""}, {"recipient", ""}},
       "Choose the account used for this remittance."},
      {"blank recipient", {{"recipient", " "}}, "Recipient is required."},
      {"closed month before the lookups", {{"date", "2024-06-30"}, {"fund", "Nope"}}, kClosedMonth},
      {"a local fund",
       {{"fund", "General"}},
       "The selected fund is not an active conference fund."},
      {"an unknown fund", {{"fund", "Nope"}}, "Fund was not found or is inactive."},
      {"an archived conference fund",
       {{"fund", "Old Conference"}},
       "Fund was not found or is inactive."},
      {"an archived account",
       {{"account", "Old Account"}},
       "Account was not found or is inactive."},
      {"fund short",
       {{"amountCents", 6001}},
       "Insufficient fund balance for Missions. Available: $60.00. Requested: $60.01."},
      {"account short",
       {{"account", "Petty"}, {"amountCents", 101}},
       "Insufficient account balance for Petty. Available: $1.00. Requested: $1.01."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused("create_conference_remittance", single(c.changes)), c.text) << c.what;
  }
  // The Viewer role is refused with the same no-write checks that refused applies.
  EXPECT_EQ(refused_as(viewer_, "create_conference_remittance", single()),
            "Permission denied. This action requires Admin or Treasurer role.");
}

TEST_F(PaymentsRemittances, ASingleRemittanceStandsAloneUntilTheNextStartGivesItABatch) {
  // The padded fund name and notes are stored trimmed, as the answer and the audit image below
  // show.
  json list = ok("create_conference_remittance",
                 single({{"fund", " Missions "}, {"amountCents", 6000}, {"notes", " q3 "}}));
  ASSERT_EQ(list.size(), 1u);
  const std::int64_t id = list[0]["id"];
  EXPECT_EQ(list[0]["fund"], "Missions");
  EXPECT_EQ(list[0]["status"], "posted");
  // A single remittance is written with no batch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittances WHERE batch_id IS NULL"), 1);
  // A create row has an empty before image. The after image has sorted keys and the trimmed
  // values.
  EXPECT_EQ(
      audit_rows()[0],
      (AuditRowValues{"create", "conference_remittance", id,
                      "Conference remittance created: Missions to North Conference", "",
                      "{\"account\":\"Checking\",\"amountCents\":6000,\"date\":\"2024-07-15\","
                      "\"fund\":\"Missions\",\"notes\":\"q3\",\"recipient\":\"North "
                      "Conference\",\"reference\":\"R-1\"}"}));
  // Missions is now empty.
  EXPECT_EQ(refused("create_conference_remittance", single({{"amountCents", 1}})),
            "Insufficient fund balance for Missions. Available: $0.00. Requested: $0.01.");

  {  // What the next start does to a remittance without a batch.
    auto conn = state().db.lock();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(init_database(**conn));
  }
  // count reads any single integer column, here the batch id just assigned.
  const std::int64_t batch_id = count("SELECT batch_id FROM conference_remittances");
  json lists = ok("void_conference_remittance_batch", {{"id", batch_id}, {"reason", "resent"}});
  // Voiding answers with the remittance and batch lists, and voided rows do not appear in them, so
  // both lists are empty.
  EXPECT_EQ(lists, json::array({json::array(), json::array()}));
  expect_audit_trail_sound();
}

TEST_F(PaymentsRemittances, BatchRefusesInTheOrderOfItsChecks) {
  // The largest int64 amount, used to show that parsing refuses it before any sum is formed.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* what;
    json input;
    std::string text;
  };
  // The first case has no lines, so the date is checked before the lines. The fourth case is dated
  // in closed June, so an empty batch is refused before the month check. The unknown-fund case
  // shows that lines are checked in order, and the name is reported trimmed. Its second line then
  // shows that a blank fund wins over a zero amount on the same line. The fund-short case sums
  // Missions lines of 3000 and 4000 to 7000 against 6000. The account case sums 60 and 50 cents to
  // 110 against Petty's 100.
  const std::vector<Case> cases = {
      {"blank date and no lines", batch(json::array(), {{"date", ""}}),
       "Remittance date is required."},
      {"blank account", batch(json::array(), {{"account", " "}}),
       "Choose the account used for this remittance."},
      {"blank recipient", batch(json::array(), {{"recipient", ""}}), "Recipient is required."},
      {"no lines, even in a closed month", batch(json::array(), {{"date", "2024-06-10"}}),
       "At least one remittance line is required."},
      {"closed month before the account",
       batch({line("Missions", 1)}, {{"date", "2024-06-10"}, {"account", "Nope"}}), kClosedMonth},
      {"unknown account before wrong lines", batch({line("", 0)}, {{"account", "Old Account"}}),
       "Account was not found or is inactive."},
      {"lines in order: an unknown fund before a blank one",
       batch({line(" Nope ", 100), line("", 100)}),
       "The fund 'Nope' is not an active conference fund."},
      {"blank fund before a zero amount", batch({line("Missions", 100), line(" ", 0)}),
       "Each remittance line must choose a conference fund."},
      {"zero amount", batch({line("Missions", 0)}),
       "Each remittance line amount must be greater than zero."},
      {"a local fund", batch({line("General", 100)}),
       "The fund 'General' is not an active conference fund."},
      {"an archived conference fund", batch({line("Old Conference", 100)}),
       "The fund 'Old Conference' is not an active conference fund."},
      // A line beyond the amount bound is refused as it is read, so no total
      // of lines can reach 64 bits.
      {"a line past the amount bound", batch({line("Missions", kMax), line("Youth", 1)}),
       "invalid args `input` for command `create_conference_remittance_batch`: `amountCents` is "
       "too large: an amount may be at most 100000000000 cents ($1,000,000,000.00), positive or "
       "negative (struct NewConferenceRemittanceBatchLineInput)"},
      {"two lines of one fund over its balance though each fits",
       batch({line("Missions", 3000), line("Youth", 100), line("Missions", 4000)}),
       "Insufficient fund balance for Missions. Available: $60.00. Requested: $70.00."},
      {"funds fit, the total does not fit the account",
       batch({line("Missions", 60), line("Youth", 50)}, {{"account", "Petty"}}),
       "Insufficient account balance for Petty. Available: $1.00. Requested: $1.10."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused("create_conference_remittance_batch", c.input), c.text) << c.what;
  }
  EXPECT_EQ(refused_as(viewer_, "create_conference_remittance_batch", batch({line("Youth", 1)})),
            "Permission denied. This action requires Admin or Treasurer role.");
  // A line without amountCents fails argument parsing, and the message names the line struct.
  EXPECT_EQ(
      refused("create_conference_remittance_batch", batch(json::array({json{{"fund", "Youth"}}}))),
      "invalid args `input` for command `create_conference_remittance_batch`: missing field "
      "`amountCents` (struct NewConferenceRemittanceBatchLineInput)");
  // None of the refusals above wrote a batch, line, audit row, outbox event or journal line.
  expect_no_batch_written();
}

TEST_F(PaymentsRemittances, BatchWritesOneRowPerLineAndAuditsTheWhole) {
  // The Treasurer role may create batches, and padded fund names and the padded recipient are
  // stored trimmed.
  json lists =
      ok_as(treasurer_, "create_conference_remittance_batch",
            batch({line(" Missions", 3000, " first "), line("Youth", 1000), line("Missions", 2000)},
                  {{"recipient", " North Conference "}}));
  // The answer holds the remittance list first (one row per line) and the batch list second.
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_EQ(lists[1].size(), 1u);
  const json& b = lists[1][0];
  const std::int64_t batch_id = b["id"];
  // 3000 + 1000 + 2000 = 6000, and two lines of one fund stay separate rows.
  EXPECT_EQ(b["totalCents"], 6000);
  EXPECT_EQ(b["recipient"], "North Conference");
  ASSERT_EQ(b["lines"].size(), 3u);
  EXPECT_EQ(lists[0].size(), 3u);
  EXPECT_EQ(b["lines"][0]["fund"], "Missions");
  EXPECT_EQ(b["lines"][0]["notes"], "first");
  EXPECT_EQ(b["lines"][2]["amountCents"], 2000);
  // Every line row copies the batch's recipient, reference and date.
  EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittances WHERE batch_id = " +
                  std::to_string(batch_id) +
                  " AND recipient = 'North Conference' AND reference = "
                  "'R-7' AND remittance_date = '2024-07-15'"),
            3);

  // The whole batch gets one audit row, not one per line. Its summary prints the total in raw
  // cents.
  ASSERT_EQ(audit_rows().size(), 1u);
  EXPECT_EQ(
      audit_rows()[0],
      (AuditRowValues{
          "create", "conference_remittance_batch", batch_id,
          "Conference remittance batch created: 6000 to North Conference", "",
          "{\"account\":\"Checking\",\"date\":\"2024-07-15\",\"lines\":[{\"amountCents\":3000,"
          "\"fund\":\"Missions\",\"notes\":\"first\"},{\"amountCents\":1000,\"fund\":\"Youth\","
          "\"notes\":\"\"},{\"amountCents\":2000,\"fund\":\"Missions\",\"notes\":\"\"}],"
          "\"notes\":\"\",\"recipient\":\"North Conference\",\"reference\":\"R-7\","
          "\"totalCents\":6000}"}));
  // Missions is spent to the cent: 30.00 + 20.00 of 60.00 leaves 10.00.
  EXPECT_EQ(refused("create_conference_remittance_batch", batch({line("Missions", 1001)})),
            "Insufficient fund balance for Missions. Available: $10.00. Requested: $10.01.");
  expect_audit_trail_sound();
}

TEST_F(PaymentsRemittances, AFailureInsideTheBatchTransactionLeavesNothing) {
  // A line after the first is refused by the database; then, separately,
  // the audit row. Either way the batch, its lines, the audit row and the
  // event vanish together and the connection is left without a transaction.
  struct Case {
    const char* what;
    const char* trigger;
    const char* text;
  };
  // The first trigger fires only on the line whose notes are 'boom', which is the second line
  // after the first is already inserted, so the rollback must also undo that first insert. The
  // second trigger fails the audit insert after all lines are in.
  const Case cases[] = {
      {"second line refused",
       "CREATE TRIGGER fail_here BEFORE INSERT ON conference_remittances WHEN NEW.notes = 'boom' "
       "BEGIN SELECT RAISE(ABORT, 'line refused'); END;",
       "line refused"},
      {"audit row refused",
       "CREATE TRIGGER fail_here BEFORE INSERT ON audit_logs "
       "BEGIN SELECT RAISE(ABORT, 'audit row refused'); END;",
       "audit row refused"},
  };
  for (const Case& c : cases) {
    exec(c.trigger);
    CommandAnswer a = call("create_conference_remittance_batch",
                           batch({line("Missions", 100), line("Youth", 200, "boom")}), admin_);
    EXPECT_FALSE(a.ok) << c.what;
    // The command answers with the RAISE message itself.
    EXPECT_EQ(a.error, c.text) << c.what;
    expect_no_batch_written();
    EXPECT_TRUE(no_transaction_open()) << c.what;
    // Dropping the trigger lets the next case and the final call run without it.
    exec("DROP TRIGGER fail_here");
  }
  // The same input succeeds once the triggers are gone, so the failures came only from them.
  ok("create_conference_remittance_batch",
     batch({line("Missions", 100), line("Youth", 200, "boom")}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittances"), 2);
  expect_audit_trail_sound();
}

TEST_F(PaymentsRemittances, VoidRefusesThenVoidsTheBatchWithAllItsLines) {
  json made = ok("create_conference_remittance_batch",
                 batch({line("Missions", 3000, "a"), line("Youth", 1000)}));
  const std::int64_t id = made[1][0]["id"];
  // Line ids are read from the answer because the void's before image includes them.
  const std::int64_t first_line = made[1][0]["lines"][0]["id"];
  const std::int64_t second_line = made[1][0]["lines"][1]["id"];

  // A blank reason is refused before the id is looked up, since 424242 does not exist.
  EXPECT_EQ(refused("void_conference_remittance_batch", {{"id", 424242}, {"reason", " "}}),
            "Void reason is required.");
  EXPECT_EQ(refused("void_conference_remittance_batch", {{"id", 424242}, {"reason", "x"}}),
            "Conference remittance was not found or is not editable.");
  EXPECT_EQ(refused_as(viewer_, "void_conference_remittance_batch", {{"id", id}, {"reason", "x"}}),
            "Permission denied. This action requires Admin or Treasurer role.");

  // The reason is stored trimmed on every line and on the batch.
  json lists = ok("void_conference_remittance_batch", {{"id", id}, {"reason", " wrong month "}});
  EXPECT_EQ(lists, json::array({json::array(), json::array()}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittances WHERE status = 'voided' AND "
                  "void_reason = 'wrong month'"),
            2);
  EXPECT_EQ(text("SELECT status || '/' || void_reason FROM conference_remittance_batches"),
            "voided/wrong month");
  // A voided batch counts as not editable, so a second void gets the not-found text.
  EXPECT_EQ(refused("void_conference_remittance_batch", {{"id", id}, {"reason", "again"}}),
            "Conference remittance was not found or is not editable.");

  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 2u);
  const std::string ids = std::to_string(id);
  // The before image is the whole posted batch with ids. The after image holds only id, status and
  // the reason.
  EXPECT_EQ(rows[1],
            (AuditRowValues{
                "void", "conference_remittance_batch", id,
                "Conference remittance batch voided: wrong month",
                "{\"account\":\"Checking\",\"date\":\"2024-07-15\",\"id\":" + ids +
                    ",\"lines\":[{\"amountCents\":3000,\"fund\":\"Missions\",\"id\":" +
                    std::to_string(first_line) +
                    ",\"notes\":\"a\"},{\"amountCents\":1000,\"fund\":\"Youth\",\"id\":" +
                    std::to_string(second_line) +
                    ",\"notes\":\"\"}],\"notes\":\"\",\"recipient\":\"North Conference\","
                    "\"reference\":\"R-7\",\"status\":\"posted\",\"totalCents\":4000}",
                "{\"id\":" + ids + ",\"status\":\"voided\",\"voidReason\":\"wrong month\"}"}));
  // The money is back: Missions holds 60.00 again.
  ok("create_conference_remittance_batch", batch({line("Missions", 6000)}));
  expect_audit_trail_sound();
}

TEST_F(PaymentsRemittances, VoidIsRefusedInAClosedMonthAndRollsBackWhenLinesChange) {
  json made =
      ok("create_conference_remittance_batch", batch({line("Missions", 100), line("Youth", 100)}));
  const std::int64_t id = made[1][0]["id"];

  // The batch is dated July 15, so closing July blocks its void.
  close_month(2024, 7);
  EXPECT_EQ(refused("void_conference_remittance_batch", {{"id", id}, {"reason", "x"}}),
            kClosedMonth);
  // A close row marked 'reopened' no longer blocks, as the void below gets past the month check.
  exec("UPDATE monthly_closes SET status = 'reopened' WHERE month = 7");

  // A line voided behind the command's back between its read and its update.
  exec(
      "CREATE TRIGGER sneak AFTER UPDATE OF status ON conference_remittance_batches BEGIN "
      "UPDATE conference_remittances SET status = 'voided' WHERE id = (SELECT MIN(id) FROM "
      "conference_remittances); END;");
  CommandAnswer a = call("void_conference_remittance_batch", {{"id", id}, {"reason", "x"}}, admin_);
  EXPECT_EQ(a.error, "Conference remittance lines changed while they were being voided.");
  exec("DROP TRIGGER sneak");
  // The rollback undid the trigger's update as well as the batch status, leaving both lines
  // posted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM conference_remittances WHERE status = 'posted'"), 2);
  EXPECT_EQ(text("SELECT status FROM conference_remittance_batches"), "posted");
  // Only the create row remains; no void row was kept.
  EXPECT_EQ(audit_rows().size(), 1u);
  EXPECT_TRUE(no_transaction_open());
  expect_audit_trail_sound();
}

TEST_F(PaymentsRemittances, AJournalThatCannotBeWrittenOnlyWarnsAndCatchesUpLater) {
  std::vector<std::string> warnings;
  // Only warnings from target "app_lib" are kept, so other log output cannot change the count.
  set_log_sink([&](LogLevel level, std::string_view target, std::string_view message) {
    if (level == LogLevel::Warn && target == "app_lib") warnings.emplace_back(message);
  });
  break_journal();
  // Both commands still succeed after their commits, despite the broken journal.
  json made = ok("create_conference_remittance_batch", batch({line("Youth", 500)}));
  ok("void_conference_remittance_batch", {{"id", made[1][0]["id"]}, {"reason", "x"}});
  ASSERT_EQ(warnings.size(), 2u);
  // rfind with position 0 matches only at the start, so this is a starts-with test on the fixed
  // prefix.
  EXPECT_EQ(
      warnings[0].rfind("Audit journal synchronization is pending after remittance creation: ", 0),
      0u)
      << warnings[0];
  EXPECT_EQ(
      warnings[1].rfind("Audit journal synchronization is pending after remittance void: ", 0), 0u)
      << warnings[1];
  // Both events remain in the outbox unexported while the journal cannot be written.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_journal_outbox WHERE exported_at IS NULL"), 2);

  restore_journal();
  // The next successful command flushes the two pending events along with its own, so all three
  // audit rows reach the journal and the trail checks sound.
  ok("create_conference_remittance_batch", batch({line("Youth", 500)}));
  expect_audit_trail_sound();
}

}  // namespace
}  // namespace pennaroy::testing
