// Expenses: every refusal in its order with its exact text and nothing
// written, the balance checks with the amounts in dollars, the correction
// that leaves itself out, the void, and the audit trail of each change.
#include <gtest/gtest.h>

#include "payments_test_support.h"

namespace pennaroy::testing {
namespace {

using nlohmann::json;

// Answered for any money command dated in 2023, the year SetUp closes.
constexpr const char* kClosedYear =
    "This year is closed. Reopen the year before changing transactions.";
// Answered to the viewer session, which holds neither role; the create and update tables both
// expect it.
constexpr const char* kMoneyRoleDenied =
    "Permission denied. This action requires Admin or Treasurer role.";
// Answered for a token that was never issued ("no-such-token" below); the case table shows it wins
// over a zero amount.
constexpr const char* kSessionExpired = "Session expired. Please sign in again.";

// Each test starts from the same books: General with 200.00 given on May 2, Checking and Petty
// open, one archived fund and one archived account, April 2024 closed and 2023 closed. Every
// amount and refusal text below is worked from this state.
class PaymentsExpenses : public PaymentsFixture {
 protected:
  // The base SetUp runs first so the session tokens and the database exist before any rows are
  // added.
  void SetUp() override {
    PaymentsFixture::SetUp();
    general_ = add_fund("General");
    // The inactive fund and account let the cases show that archived names are refused with the
    // same text as unknown ones.
    add_fund("Old Fund", "local", /*active=*/false);
    // 10000 cents opening plus the 20000 gift puts Checking at 300.00, above General's 200.00, so
    // in these tests the account check never binds before the fund check.
    checking_ = add_account("Checking", 10000);
    // Petty holds 5.00 and receives no gifts, so 501 cents is the first amount its account check
    // refuses.
    add_account("Petty", 500);
    add_account("Old Account", 90000, /*active=*/false);
    // General holds 200.00 from May 2; Checking holds 100.00 + 200.00.
    add_donation("2024-05-02", "General", "Checking", 20000);
    // Closing April makes 2024-04-30 and the April row inserted in the update test refused, while
    // May and June stay open.
    close_month(2024, 4);
    close_year(2023);
  }

  // The default input is a 12.50 utility bill dated May 10, an open month. update() overwrites
  // keys that are given and adds new ones, such as "id" 999. A Case written with {} holds a null
  // json, and update needs an object, so the guard leaves the defaults alone for it.
  static json expense(json changes = json::object()) {
    json in = {{"date", "2024-05-10"}, {"payee", "Power company"},
               {"fund", "General"},    {"account", "Checking"},
               {"amountCents", 1250},  {"category", "Utilities"},
               {"reference", "INV-1"}, {"notes", ""}};
    if (!changes.is_null()) in.update(changes);
    return in;
  }

  // The id is set after the merge, so it takes precedence over any "id" in changes.
  static json with_id(std::int64_t id, json changes = json::object()) {
    json in = expense(std::move(changes));
    in["id"] = id;
    return in;
  }

  // Creates as the default session and returns the id of the first row of the returned list, or 0
  // if the list is empty.
  std::int64_t create(json changes = json::object()) {
    json list = ok("create_expense", expense(std::move(changes)));
    return list.empty() ? 0 : list[0]["id"].get<std::int64_t>();
  }

  // Kept to compare with fundId and accountId in answers and to build the raw April INSERT.
  std::int64_t general_ = 0, checking_ = 0;
};

// Most cases break one or two rules at once; the expected text then shows which check runs first:
// role and session, amount, payee, closed month and year, date format, fund, account, fund
// balance, account balance.
TEST_F(PaymentsExpenses, CreateRefusesInTheOrderOfItsChecks) {
  struct Case {
    const char* what;
    json changes;
    const char* token;  // "viewer", "stale" or "" for the Admin
    std::string text;
  };
  // Balance texts worked from SetUp: General has 200.00 from May 2 onward and 0.00 on May 1; Petty
  // has 5.00. When both are short, only the fund is named.
  const std::vector<Case> cases = {
      {"a Viewer", {}, "viewer", kMoneyRoleDenied},
      {"an unknown session, before the amount", {{"amountCents", 0}}, "stale", kSessionExpired},
      {"zero amount before the blank payee",
       {{"amountCents", 0}, {"payee", " "}},
       "",
       "Amount must be greater than zero."},
      {"negative amount", {{"amountCents", -5}}, "", "Amount must be greater than zero."},
      {"payee of white space only", {{"payee", " \t\u00a0"}}, "", "Payee is required."},
      {"closed month before the names",
       {{"date", "2024-04-30"}, {"fund", "Nope"}},
       "",
       kClosedMonth},
      {"closed year", {{"date", "2023-11-02"}}, "", kClosedYear},
      {"unreadable date", {{"date", "abc"}}, "", "Invalid date."},
      {"fund name in another case",
       {{"fund", "general"}},
       "",
       "Expense fund was not found or is inactive."},
      {"archived fund", {{"fund", "Old Fund"}}, "", "Expense fund was not found or is inactive."},
      {"fund and account unknown: the fund answers",
       {{"fund", "X"}, {"account", "Y"}},
       "",
       "Expense fund was not found or is inactive."},
      {"archived account",
       {{"account", "Old Account"}},
       "",
       "Expense account was not found or is inactive."},
      {"one cent above the fund",
       {{"amountCents", 20001}},
       "",
       "Insufficient expense fund balance for General. Available: $200.00. Requested: $200.01."},
      {"money that arrives later does not help",
       {{"date", "2024-05-01"}, {"amountCents", 5}},
       "",
       "Insufficient expense fund balance for General. Available: $0.00. Requested: $0.05."},
      {"one cent above the account",
       {{"account", "Petty"}, {"amountCents", 501}},
       "",
       "Insufficient expense account balance for Petty. Available: $5.00. Requested: $5.01."},
      {"both short: the fund answers",
       {{"account", "Petty"}, {"amountCents", 30000}},
       "",
       "Insufficient expense fund balance for General. Available: $200.00. Requested: $300.00."},
  };
  // The token field picks the session: "viewer", "stale" for an unissued token, otherwise the
  // Admin.
  for (const Case& c : cases) {
    const std::string session = std::string(c.token) == "viewer"  ? viewer_
                                : std::string(c.token) == "stale" ? std::string("no-such-token")
                                                                  : admin_;
    // The case name is streamed into the failure message so a mismatch names its row.
    EXPECT_EQ(refused_as(session, "create_expense", expense(c.changes)), c.text) << c.what;
  }
  // Zero rows after every refusal shows that none of them wrote anything.
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
}

// These texts come from decoding the arguments, before any check of the command itself. They name
// the field and the input struct, and a quoted number is refused rather than converted.
TEST_F(PaymentsExpenses, ArgumentErrorsAnswerBeforeTheCommandRuns) {
  json missing = expense();
  missing.erase("amountCents");
  EXPECT_EQ(refused("create_expense", missing),
            "invalid args `input` for command `create_expense`: missing field `amountCents` "
            "(struct NewExpenseInput)");
  EXPECT_EQ(refused("create_expense", expense({{"amountCents", "1250"}})),
            "invalid args `input` for command `create_expense`: invalid type: string \"1250\", "
            "expected i64 (field `amountCents` of struct NewExpenseInput)");
  EXPECT_EQ(refused("void_expense", {{"id", 1}}),
            "invalid args `input` for command `void_expense`: missing field `reason` "
            "(struct VoidExpenseInput)");
}

// The Treasurer role suffices. Spaces, a tab and an ideographic space around names are trimmed
// before the lookups, and the 999 in the input is not used as the new row's id.
TEST_F(PaymentsExpenses, CreateStoresTrimmedTextsWithIdsAndAuditsOnce) {
  json list = ok_as(treasurer_, "create_expense",
                    expense({{"payee", "  Power company "},
                             {"fund", " General\t"},
                             {"account", "\u3000Checking"},
                             {"amountCents", 20000},
                             {"notes", " late fee "},
                             {"id", 999}}));
  ASSERT_EQ(list.size(), 1u);
  const std::int64_t id = list[0]["id"];
  EXPECT_NE(id, 999);
  // The answer adds the resolved fundId and accountId beside the stored names.
  EXPECT_EQ(list[0], json({{"id", id},
                           {"date", "2024-05-10"},
                           {"payee", "Power company"},
                           {"fund", "General"},
                           {"fundId", general_},
                           {"account", "Checking"},
                           {"accountId", checking_},
                           {"amountCents", 20000},
                           {"category", "Utilities"},
                           {"reference", "INV-1"},
                           {"notes", "late fee"}}));
  // The amount equal to the fund's whole balance passed; one cent more now fails.
  EXPECT_EQ(refused("create_expense", expense({{"amountCents", 1}})),
            "Insufficient expense fund balance for General. Available: $0.00. Requested: $0.01.");

  // A single row shows the refused create just before it added no audit entry.
  ASSERT_EQ(audit_rows().size(), 1u);
  // The audit row has no before image for a create. The after image lists the trimmed fields with
  // keys in alphabetical order and without the id.
  EXPECT_EQ(audit_rows()[0],
            (AuditRowValues{"create", "expense", id, "Expense created: Power company", "",
                            "{\"account\":\"Checking\",\"amountCents\":20000,\"category\":"
                            "\"Utilities\",\"date\":\"2024-05-10\",\"fund\":\"General\",\"notes\":"
                            "\"late fee\",\"payee\":\"Power company\",\"reference\":\"INV-1\"}"}));
  expect_audit_trail_sound();
}

// On update, the balance checks leave out the stored amount of the expense being corrected.
TEST_F(PaymentsExpenses, UpdateLeavesTheCorrectedExpenseOutOfBothBalances) {
  // The expense takes General's whole balance; saving it again unchanged
  // passes because its own stored amount does not count against it.
  const std::int64_t id = create({{"amountCents", 20000}});
  // General's 200.00 less the other expenses (none) is 200.00, so the unchanged 20000 passes.
  ok("update_expense", with_id(id, {{"amountCents", 20000}}));
  // Available reads $200.00, not $0.00, which proves the expense's own 20000 was not subtracted.
  EXPECT_EQ(
      refused("update_expense", with_id(id, {{"amountCents", 20001}})),
      "Insufficient expense fund balance for General. Available: $200.00. Requested: $200.01.");
  // Moved to another account, that account must hold the new amount.
  EXPECT_EQ(refused("update_expense", with_id(id, {{"account", "Petty"}, {"amountCents", 600}})),
            "Insufficient expense account balance for Petty. Available: $5.00. Requested: $6.00.");

  // June is open, since only April and 2023 are closed, so the date can move forward; 7.00 is
  // within every balance.
  json list = ok("update_expense",
                 with_id(id, {{"payee", " Gas "}, {"amountCents", 700}, {"date", "2024-06-01"}}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["payee"], "Gas");
  EXPECT_EQ(list[0]["date"], "2024-06-01");
  auto rows = audit_rows();
  // Three rows: the create, the unchanged save, and this correction.
  ASSERT_EQ(rows.size(), 3u);
  // A repeat of the stored values is still written and audited.
  EXPECT_EQ(rows[1].summary, "Expense corrected/edited");
  // The unchanged save still records identical before and after images.
  EXPECT_EQ(rows[1].before_json, rows[1].after_json);
  // The before image is the stored row as the previous save left it, and the after image carries
  // the trimmed payee "Gas".
  EXPECT_EQ(rows[2],
            (AuditRowValues{"update", "expense", id, "Expense corrected/edited",
                            "{\"account\":\"Checking\",\"amountCents\":20000,\"category\":"
                            "\"Utilities\",\"date\":\"2024-05-10\",\"fund\":\"General\",\"notes\":"
                            "\"\",\"payee\":\"Power company\",\"reference\":\"INV-1\"}",
                            "{\"account\":\"Checking\",\"amountCents\":700,\"category\":"
                            "\"Utilities\",\"date\":\"2024-06-01\",\"fund\":\"General\",\"notes\":"
                            "\"\",\"payee\":\"Gas\",\"reference\":\"INV-1\"}"}));
  expect_audit_trail_sound();
}

// Update adds two refusals that create lacks, for an unknown or voided id and for a stored date in
// a closed month, and this table places them in the order.
TEST_F(PaymentsExpenses, UpdateRefusesInTheOrderOfItsChecks) {
  const std::int64_t id = create();
  // A second expense is voided so the update can be tried against it.
  const std::int64_t voided = create({{"payee", "Wrong"}});
  ok("void_expense", {{"id", voided}, {"reason", "typo"}});
  // An expense stored in April, before April was closed.
  const std::int64_t in_april = insert(
      "INSERT INTO expenses (expense_date, payee, fund, fund_id, account, account_id, "
      "amount_cents) VALUES ('2024-04-20', 'Old', 'General', " +
      std::to_string(general_) + ", 'Checking', " + std::to_string(checking_) + ", 100)");

  struct Case {
    const char* what;
    json input;
    std::string text;
  };
  // A zero amount is refused before a blank payee. A new date in closed April is refused before
  // the unknown id is looked up. The April row is refused for its stored date even though its new
  // date, May 10, is open. The fund is checked before the account.
  const std::vector<Case> cases = {
      {"zero amount", with_id(id, {{"amountCents", 0}, {"payee", ""}}),
       "Amount must be greater than zero."},
      {"blank payee", with_id(id, {{"payee", ""}}), "Payee is required."},
      {"new date closed, even for an unknown id", with_id(424242, {{"date", "2024-04-02"}}),
       kClosedMonth},
      {"unknown id", with_id(424242), "Expense was not found or is not editable."},
      {"voided expense", with_id(voided), "Expense was not found or is not editable."},
      {"stored date closed", with_id(in_april), kClosedMonth},
      {"unknown fund", with_id(id, {{"fund", "Nope"}}),
       "Expense fund was not found or is inactive."},
      {"unknown account", with_id(id, {{"account", "Nope"}}),
       "Expense account was not found or is inactive."},
  };
  for (const Case& c : cases) EXPECT_EQ(refused("update_expense", c.input), c.text) << c.what;
  // The role check applies to update as it does to create.
  EXPECT_EQ(refused_as(viewer_, "update_expense", with_id(id)), kMoneyRoleDenied);
}

// Voiding sets status and reason on the row, drops it from the returned list, blocks later voids
// and edits, and audits the row as it was stored.
TEST_F(PaymentsExpenses, VoidMarksTheRowAndAuditsTheStoredImage) {
  const std::int64_t keep = create({{"payee", "Keep"}});
  const std::int64_t id = create({{"payee", "Refund"}, {"amountCents", 300}});

  // A blank reason is refused before the id is looked up, since 424242 does not exist.
  EXPECT_EQ(refused("void_expense", {{"id", 424242}, {"reason", "  "}}),
            "A reason is required to void an expense.");
  // An unknown id gets the same text as an expense voided earlier, shown again below.
  EXPECT_EQ(refused("void_expense", {{"id", 424242}, {"reason", "x"}}),
            "Expense was not found or is already voided.");

  // The reason is trimmed before it is stored.
  json list = ok("void_expense", {{"id", id}, {"reason", " duplicate entry "}});
  ASSERT_EQ(list.size(), 1u);
  // The returned list no longer holds the voided expense, only the one kept.
  EXPECT_EQ(list[0]["id"], keep);
  // Reads status and reason joined by '/' in one string.
  EXPECT_EQ(
      text("SELECT status || '/' || void_reason FROM expenses WHERE id = " + std::to_string(id)),
      "voided/duplicate entry");
  EXPECT_EQ(refused("void_expense", {{"id", id}, {"reason", "again"}}),
            "Expense was not found or is already voided.");
  EXPECT_EQ(refused("update_expense", with_id(id)), "Expense was not found or is not editable.");

  // Two creates and the void.
  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 3u);
  // The before image is the full stored expense; the after image holds only the new status and the
  // trimmed reason.
  EXPECT_EQ(rows[2],
            (AuditRowValues{"void", "expense", id, "Expense voided: duplicate entry",
                            "{\"account\":\"Checking\",\"amountCents\":300,\"category\":"
                            "\"Utilities\",\"date\":\"2024-05-10\",\"fund\":\"General\",\"notes\":"
                            "\"\",\"payee\":\"Refund\",\"reference\":\"INV-1\"}",
                            "{\"reason\":\"duplicate entry\",\"status\":\"voided\"}"}));
  expect_audit_trail_sound();
}

// A void checks the closed month but runs no balance check.
TEST_F(PaymentsExpenses, VoidIsRefusedInAClosedPeriodAndNeverForABalance) {
  // The expense takes General's whole 200.00.
  const std::int64_t id = create({{"amountCents", 20000}});
  // Spending the money elsewhere first would make a balance check fail; the
  // void checks none.
  exec("UPDATE donations SET status = 'voided'");
  // Closing May closes the expense's May 10 date.
  close_month(2024, 5);
  EXPECT_EQ(refused("void_expense", {{"id", id}, {"reason", "late"}}), kClosedMonth);
  // Setting the May close to 'reopened' opens the month again. The void then passes even though,
  // with the gift voided, General's balance is short.
  exec("UPDATE monthly_closes SET status = 'reopened' WHERE year = 2024 AND month = 5");
  ok("void_expense", {{"id", id}, {"reason", "late"}});
}

}  // namespace
}  // namespace pennaroy::testing
