// Exact JSON of every stored record type: key order, null ids, escapes.
#include <gtest/gtest.h>

#include "admin/records.h"
#include "donations/records.h"
#include "funds/records.h"
#include "payments/records.h"

namespace pennaroy {
namespace {

// Keys follow the field order id, name, description, isDefault, fundScope, status; booleans are
// bare true or false, and an empty description is written as an empty string.
TEST(RecordsJson, FundAsInTheExampleIs99Bytes) {
  Fund f{3, "Missions", "", false, "local", "Active"};
  std::string text = to_json_text(f);
  EXPECT_EQ(text, R"({"id":3,"name":"Missions","description":"","isDefault":false,)"
                  R"("fundScope":"local","status":"Active"})");
  // The byte count pins the compact form, with no space after any colon or comma.
  EXPECT_EQ(text.size(), 99u);
  Fund d{1, "General", "Day to day", true, "conference", "Inactive"};
  EXPECT_EQ(to_json_text(d),
            R"({"id":1,"name":"General","description":"Day to day","isDefault":true,)"
            R"("fundScope":"conference","status":"Inactive"})");
}

// Keys follow the record's own field order, so status precedes description here, and opening cents
// are written as a signed integer, not as money text.
TEST(RecordsJson, AccountPutsStatusBeforeDescriptionAndWritesNegativeBalance) {
  Account a{7, "Petty cash", "Cash", -1250, "Active", "Drawer"};
  EXPECT_EQ(to_json_text(a),
            R"({"id":7,"name":"Petty cash","accountType":"Cash","openingBalanceCents":-1250,)"
            R"("status":"Active","description":"Drawer"})");
}

TEST(RecordsJson, DepartmentAndDonor) {
  EXPECT_EQ(to_json_text(Department{2, "Youth", "Youth department", "Active"}),
            R"({"id":2,"name":"Youth","description":"Youth department","status":"Active"})");
  // Quotes inside a value are escaped with a backslash; an empty phone stays an empty string.
  Donor d{5, "Ana \"Nena\" Ruiz", "ana@example.org", "", "Spanish", 120000, "Inactive"};
  EXPECT_EQ(to_json_text(d),
            R"({"id":5,"name":"Ana \"Nena\" Ruiz","email":"ana@example.org","phone":"",)"
            R"("preferredLanguage":"Spanish","yearTotalCents":120000,"status":"Inactive"})");
}

// Empty optional ids become JSON null rather than being left out or written as 0, the accented
// name is written unescaped, and the backslash in the reference is doubled.
TEST(RecordsJson, DonationWithoutBatchOrFundIdWritesNulls) {
  Donation d{11,           "2024-03-03", 5, std::nullopt, "José", "Tithe",
             std::nullopt, "Checking",   4, 2500,         "C\\12"};
  EXPECT_EQ(to_json_text(d),
            R"({"id":11,"date":"2024-03-03","donorId":5,"weeklyBatchId":null,"donor":"José",)"
            R"("fund":"Tithe","fundId":null,"account":"Checking","accountId":4,)"
            R"("amountCents":2500,"reference":"C\\12"})");
  // Filling two optionals and emptying the third shows that each one is written on its own.
  d.weekly_batch_id = 9;
  d.fund_id = 2;
  d.account_id = std::nullopt;
  EXPECT_EQ(to_json_text(d),
            R"({"id":11,"date":"2024-03-03","donorId":5,"weeklyBatchId":9,"donor":"José",)"
            R"("fund":"Tithe","fundId":2,"account":"Checking","accountId":null,)"
            R"("amountCents":2500,"reference":"C\\12"})");
}

TEST(RecordsJson, OpenWeeklyBatchHasEmptyClosedAt) {
  // The newline in notes becomes \n, the empty closedAt of an open batch stays an empty string
  // instead of null, and the three totals are written as stored, the negative difference included.
  WeeklyBatch b{4,   "Week 10", "2024-03-03", "2024-03-09", "", "open", "line1\nline2",
                800, 750,       -50,          "",           ""};
  EXPECT_EQ(to_json_text(b), R"({"id":4,"title":"Week 10","weekStartDate":"2024-03-03",)"
                             R"("weekEndDate":"2024-03-09","depositDate":"","status":"open",)"
                             R"("notes":"line1\nline2","totalCents":800,"countedTotalCents":750,)"
                             R"("differenceCents":-50,"closedAt":"","closeNotes":""})");
}

TEST(RecordsJson, ExpenseAndTransfer) {
  Expense e{8,    "2024-02-10", "Power Co.", "General",  1, "Checking", std::nullopt,
            9900, "Utilities",  "INV-1",     "tab\there"};
  EXPECT_EQ(to_json_text(e),
            R"({"id":8,"date":"2024-02-10","payee":"Power Co.","fund":"General","fundId":1,)"
            R"("account":"Checking","accountId":null,"amountCents":9900,)"
            R"("category":"Utilities","reference":"INV-1","notes":"tab\there"})");
  InternalTransfer t{3, "2024-01-05", "General", 1,    "Missions", std::nullopt, "Checking",
                     2, "Savings",    3,         5000, "",         "\x01"};
  EXPECT_EQ(to_json_text(t), R"({"id":3,"date":"2024-01-05","fromFund":"General","fromFundId":1,)"
                             R"("toFund":"Missions","toFundId":null,"fromAccount":"Checking",)"
                             R"("fromAccountId":2,"toAccount":"Savings","toAccountId":3,)"
                             R"("amountCents":5000,"reference":"","notes":"\u0001"})");
}

TEST(RecordsJson, RemittanceBatchWithAndWithoutLines) {
  ConferenceRemittance line{21,    "2024-04-30", "Tithe", 2,  "Checking", std::nullopt,
                            30000, "Conference", "R-1",   "", "posted"};
  const std::string line_json =
      R"({"id":21,"date":"2024-04-30","fund":"Tithe","fundId":2,"account":"Checking",)"
      R"("accountId":null,"amountCents":30000,"recipient":"Conference","reference":"R-1",)"
      R"("notes":"","status":"posted"})";
  EXPECT_EQ(to_json_text(line), line_json);

  ConferenceRemittanceBatch b{
      6, "2024-04-30", "Checking", std::nullopt, 30000, "Conference", "R-1", "", "posted", {}};
  const std::string head =
      R"({"id":6,"date":"2024-04-30","account":"Checking","accountId":null,)"
      R"("totalCents":30000,"recipient":"Conference","reference":"R-1","notes":"",)"
      R"("status":"posted","lines":)";
  // With no lines the batch ends in an empty array, after all its own fields.
  EXPECT_EQ(to_json_text(b), head + "[]}");
  // The same line twice is written twice, in vector order, separated by a comma.
  b.lines = {line, line};
  EXPECT_EQ(to_json_text(b), head + "[" + line_json + "," + line_json + "]}");
}

TEST(RecordsJson, UsersAndProfile) {
  // UserAccount writes isActive as a boolean and createdAt as its text unchanged.
  EXPECT_EQ(to_json_text(UserAccount{1, "Ada Admin", "ada", "Admin", true, "2024-01-01 10:00:00"}),
            R"({"id":1,"fullName":"Ada Admin","username":"ada","role":"Admin",)"
            R"("isActive":true,"createdAt":"2024-01-01 10:00:00"})");
  // LocalUser carries only name, username and role, with no id.
  EXPECT_EQ(to_json_text(LocalUser{"Ada Admin", "ada", "Viewer"}),
            R"({"fullName":"Ada Admin","username":"ada","role":"Viewer"})");
  // The profile has no id; its escaped quotes follow the same rule as the donor's name.
  ChurchProfile p{"Iglesia \"Fe\"", "1 Main St", "Springfield", "IL", "62701", "", "", "Spanish",
                  "Auto",           ""};
  EXPECT_EQ(to_json_text(p),
            R"({"churchName":"Iglesia \"Fe\"","address":"1 Main St","city":"Springfield",)"
            R"("state":"IL","zipCode":"62701","phone":"","email":"",)"
            R"("defaultLanguage":"Spanish","dateFormat":"Auto","logoPath":""})");
}

TEST(RecordsJson, ListsAreArraysInOrder) {
  std::vector<Department> none;
  EXPECT_EQ(list_json_text(none), "[]");
  // The list keeps the vector's order, id 2 before id 1, with no sorting.
  std::vector<Department> two{{2, "b", "", "Active"}, {1, "a", "", "Inactive"}};
  EXPECT_EQ(list_json_text(two), R"([{"id":2,"name":"b","description":"","status":"Active"},)"
                                 R"({"id":1,"name":"a","description":"","status":"Inactive"}])");
}

}  // namespace
}  // namespace pennaroy
