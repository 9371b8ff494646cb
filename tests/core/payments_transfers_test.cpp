// Internal transfers: the input rules (same sides, names in letter case),
// the four lookups in order, the source-only balance checks including the
// same-fund and same-account moves, the correction that leaves the stored
// transfer out of both transfer sums, and the audit trail.
#include <gtest/gtest.h>

#include "payments_test_support.h"

namespace pennaroy::testing {
namespace {

using nlohmann::json;

// Each test starts from two active funds and accounts, one inactive fund and account, General's
// 100.00 in Checking and Missions' 40.00 in Savings dated June 3, and May 2024 closed; the helpers
// build command input from one default transfer.
class PaymentsTransfers : public PaymentsFixture {
 protected:
  void SetUp() override {
    PaymentsFixture::SetUp();
    add_fund("General");
    add_fund("Missions", "conference");
    // The false argument leaves this fund inactive, which the lookups answer like an unknown name.
    add_fund("Old Fund", "local", false);
    add_account("Checking", 0);
    add_account("Savings", 0);
    add_account("Old Account", 0, false);
    // General holds 100.00 in Checking from June 3; Missions holds 40.00 in Savings.
    add_donation("2024-06-03", "General", "Checking", 10000);
    add_donation("2024-06-03", "Missions", "Savings", 4000);
    // Closing May 2024 makes every May date answer with kClosedMonth, while the June dates of the
    // defaults stay open.
    close_month(2024, 5);
  }

  // The default moves 25.00 from General to Missions inside Checking, so only the funds differ;
  // changes replace whole top-level keys through json::update, and a null changes value keeps the
  // defaults.
  static json transfer(json changes = json::object()) {
    json in = {{"date", "2024-06-10"},    {"fromFund", "General"},
               {"toFund", "Missions"},    {"fromAccount", "Checking"},
               {"toAccount", "Checking"}, {"amountCents", 2500},
               {"reference", "T-1"},      {"notes", ""}};
    if (!changes.is_null()) in.update(changes);
    return in;
  }
  // The id tells update_internal_transfer which stored row to change; create inputs carry none.
  static json with_id(std::int64_t id, json changes = json::object()) {
    json in = transfer(std::move(changes));
    in["id"] = id;
    return in;
  }
  std::int64_t create(json changes = json::object()) {
    json list = ok("create_internal_transfer", transfer(std::move(changes)));
    // The command answers with the transfer list, whose first entry is the transfer just made, as
    // the next test's list shows; an empty answer yields id 0, which matches no row.
    return list.empty() ? 0 : list[0]["id"].get<std::int64_t>();
  }
};

TEST_F(PaymentsTransfers, CreateRefusesInTheOrderOfItsChecks) {
  struct Case {
    const char* what;
    json changes;
    std::string text;
  };
  // Each case breaks the check under test and sometimes later ones too, so its expected text shows
  // which check runs first; the same-sides case names unknown funds in closed May yet gets the
  // same-sides answer, because trimmed names are compared before the date or any lookup. On June 2
  // the June 3 donation is not yet counted, so General has 0.00, and the Savings case clears
  // General's 100.00 fund check but Savings holds only Missions' 40.00.
  const std::vector<Case> cases = {
      {"zero amount before the empty date",
       {{"amountCents", 0}, {"date", ""}},
       "Amount must be greater than zero."},
      {"date of white space", {{"date", " \n"}}, "Transfer date is required."},
      {"a name of white space",
       {{"toAccount", "  "}},
       "Choose the source and destination fund/account."},
      {"both sides equal after trimming, before any lookup",
       {{"fromFund", "Nope "},
        {"toFund", " Nope"},
        {"fromAccount", "X"},
        {"toAccount", "X"},
        {"date", "2024-05-02"}},
       "Source and destination cannot be the same."},
      {"closed month", {{"date", "2024-05-31"}}, kClosedMonth},
      {"names differing in case are different sides, then not found",
       {{"fromFund", "general"}, {"toFund", "General"}, {"toAccount", "Checking"}},
       "Source fund was not found or is inactive."},
      {"every name bad: the source fund answers",
       {{"fromFund", "A"}, {"toFund", "B"}, {"fromAccount", "C"}, {"toAccount", "D"}},
       "Source fund was not found or is inactive."},
      {"archived destination fund",
       {{"toFund", "Old Fund"}, {"fromAccount", "C"}},
       "Destination fund was not found or is inactive."},
      {"unknown source account",
       {{"fromAccount", "C"}, {"toAccount", "D"}},
       "Source account was not found or is inactive."},
      {"archived destination account",
       {{"toAccount", "Old Account"}},
       "Destination account was not found or is inactive."},
      {"source fund short",
       {{"amountCents", 10001}},
       "Insufficient source fund balance for General. Available: $100.00. Requested: $100.01."},
      {"source fund short before its money arrives",
       {{"date", "2024-06-02"}},
       "Insufficient source fund balance for General. Available: $0.00. Requested: $25.00."},
      {"source account short while the fund is not",
       {{"fromFund", "General"}, {"fromAccount", "Savings"}, {"amountCents", 4001}},
       "Insufficient source account balance for Savings. Available: $40.00. Requested: $40.01."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused("create_internal_transfer", transfer(c.changes)), c.text) << c.what;
  }
  // The default input is valid, so this refusal comes from the role alone.
  EXPECT_EQ(refused_as(viewer_, "create_internal_transfer", transfer()),
            "Permission denied. This action requires Admin or Treasurer role.");
  // None of the refused attempts, the viewer's included, left a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM internal_transfers"), 0);
}

TEST_F(PaymentsTransfers, OneSideMayMatchAndOnlyTheSourceIsChecked) {
  // Between two funds within one account, and between two accounts under one
  // fund; the destinations, even empty or negative, are never checked.
  ok("create_internal_transfer", transfer({{"amountCents", 10000}}));
  // The first transfer took all 100.00 of General, so one cent more is refused: it counts against
  // the source fund even though both sides stay in Checking.
  EXPECT_EQ(refused("create_internal_transfer", transfer({{"amountCents", 1}})),
            "Insufficient source fund balance for General. Available: $0.00. Requested: $0.01.");
  // Missions now holds 140.00 as a fund but Savings only its 40.00, so moving exactly 40.00 passes
  // both source checks, while Checking, the destination, is never checked.
  json list = ok_as(treasurer_, "create_internal_transfer",
                    transfer({{"fromFund", "Missions"},
                              {"toFund", "Missions"},
                              {"fromAccount", "Savings"},
                              {"toAccount", "Checking"},
                              {"amountCents", 4000},
                              {"notes", " moved "}}));
  ASSERT_EQ(list.size(), 2u);
  // count reads the single value its query returns, here an id, so the expected record can carry
  // the resolved ids.
  const std::int64_t missions = count("SELECT id FROM funds WHERE name = 'Missions'");
  const std::int64_t savings = count("SELECT id FROM accounts WHERE name = 'Savings'");
  const std::int64_t checking = count("SELECT id FROM accounts WHERE name = 'Checking'");
  // Notes come back trimmed, and each name is paired with the id of the row it resolved to.
  EXPECT_EQ(list[0], json({{"id", list[0]["id"]},
                           {"date", "2024-06-10"},
                           {"fromFund", "Missions"},
                           {"fromFundId", missions},
                           {"toFund", "Missions"},
                           {"toFundId", missions},
                           {"fromAccount", "Savings"},
                           {"fromAccountId", savings},
                           {"toAccount", "Checking"},
                           {"toAccountId", checking},
                           {"amountCents", 4000},
                           {"reference", "T-1"},
                           {"notes", "moved"}}));
  // Audit rows run oldest first, so index 1 is this second creation; its summary names only the
  // two funds.
  EXPECT_EQ(audit_rows()[1].summary, "Internal transfer created: Missions to Missions");
  expect_audit_trail_sound();
}

TEST_F(PaymentsTransfers, UpdateLeavesTheStoredTransferOutOfBothTransferSums) {
  // General -> Missions 25.00. Turned around, Missions is the new source: the
  // 25.00 it formerly received is left out too, so Missions holds 40.00.
  const std::int64_t first = create();
  const json reversed = {{"fromFund", "Missions"},
                         {"toFund", "General"},
                         {"fromAccount", "Savings"},
                         {"toAccount", "Checking"}};
  json changes = reversed;
  changes["amountCents"] = 4001;
  EXPECT_EQ(refused("update_internal_transfer", with_id(first, changes)),
            "Insufficient source fund balance for Missions. Available: $40.00. Requested: $40.01.");

  // Missions -> General 40.00 out of Savings, the whole of Savings.
  changes["amountCents"] = 4000;
  // The refused update changed nothing, so the first transfer still gives Missions 65.00 as a fund
  // and Savings still holds 40.00.
  const std::int64_t back = create(changes);
  // Resaving back at its own 40.00 passes only because back itself is left out; counted, it would
  // leave Savings at 0.00.
  ok("update_internal_transfer", with_id(back, changes));
  // 40.01 clears the 65.00 fund check, so the account check answers.
  changes["amountCents"] = 4001;
  EXPECT_EQ(
      refused("update_internal_transfer", with_id(back, changes)),
      "Insufficient source account balance for Savings. Available: $40.00. Requested: $40.01.");
  // Without it Missions holds 40.00 + 25.00.
  changes["amountCents"] = 6501;
  EXPECT_EQ(refused("update_internal_transfer", with_id(back, changes)),
            "Insufficient source fund balance for Missions. Available: $65.00. Requested: $65.01.");
}

TEST_F(PaymentsTransfers, UpdateChecksTheStoredRowThenBothDates) {
  const std::int64_t id = create();
  // The May row goes in by SQL, since the command refuses closed months, so that the stored row's
  // own date can be tested.
  const std::int64_t in_may = insert(
      "INSERT INTO internal_transfers (transfer_date, from_fund, to_fund, from_account, "
      "to_account, amount_cents) VALUES ('2024-05-20', 'General', 'Missions', 'Checking', "
      "'Checking', 100)");
  struct Case {
    const char* what;
    json input;
    std::string text;
  };
  // The unknown id in closed May answers not-found, so the row is looked up before any date is
  // checked; the stored-date case keeps the open June 10 input yet is refused by the row's May
  // date.
  const std::vector<Case> cases = {
      {"same sides", with_id(id, {{"toFund", "General"}}),
       "Source and destination cannot be the same."},
      {"unknown id, even into a closed month", with_id(424242, {{"date", "2024-05-01"}}),
       "Internal transfer was not found or is not editable."},
      {"stored date closed", with_id(in_may), kClosedMonth},
      {"new date closed", with_id(id, {{"date", "2024-05-15"}}), kClosedMonth},
      {"new source archived", with_id(id, {{"fromFund", "Old Fund"}}),
       "Source fund was not found or is inactive."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused("update_internal_transfer", c.input), c.text) << c.what;
  }

  // The padded account name is trimmed before lookup and storage, and an empty reference is
  // accepted.
  json list =
      ok("update_internal_transfer",
         with_id(id, {{"toAccount", " Savings "}, {"amountCents", 1000}, {"reference", ""}}));
  EXPECT_EQ(list[0]["toAccount"], "Savings");
  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 2u);
  // The audit row keeps names, not ids, with keys in alphabetical order, holding the values before
  // and after the update.
  EXPECT_EQ(rows[1],
            (AuditRowValues{
                "update", "internal_transfer", id, "Internal transfer updated: General to Missions",
                "{\"amountCents\":2500,\"date\":\"2024-06-10\",\"fromAccount\":\"Checking\","
                "\"fromFund\":\"General\",\"notes\":\"\",\"reference\":\"T-1\",\"toAccount\":"
                "\"Checking\",\"toFund\":\"Missions\"}",
                "{\"amountCents\":1000,\"date\":\"2024-06-10\",\"fromAccount\":\"Checking\","
                "\"fromFund\":\"General\",\"notes\":\"\",\"reference\":\"\",\"toAccount\":"
                "\"Savings\",\"toFund\":\"Missions\"}"}));
  EXPECT_EQ(rows[0].before_json, "");
  // The creation row's after text equals the update's before text, so each change starts where the
  // last one ended.
  EXPECT_EQ(rows[0].after_json, rows[1].before_json);
  expect_audit_trail_sound();
}

}  // namespace
}  // namespace pennaroy::testing
