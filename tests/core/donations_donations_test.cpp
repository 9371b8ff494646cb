// Donations: recording, correcting and voiding against the hand-made ledger
// of DonationsFixture, with every refusal in each command's own order.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "donations_test_support.h"
#include "ledger/balances.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

using DonationsTest = DonationsFixture;

// Each text field arrives padded with spaces, a tab or an ideographic space, and the stored row
// must hold it trimmed. The fund and account names are resolved to ids 1 and 1. The new donation
// takes id 6, and the query reads it back by that id.
TEST_F(DonationsTest, CreateStoresTrimmedRowOneAuditRowAndOneJournalLine) {
  // The after image below shows what new_donation supplies besides the date: 2500 cents from donor
  // 1 into batch 1.
  NewDonationInput in = new_donation(" 2024-03-06\t");
  in.fund = "  Tithe ";
  in.account = "Main Checking\u3000";  // an ideographic space is white space too
  in.reference = " CHK 102 ";
  // Counts are taken before the call so the checks below test the change's own rows and not the
  // size of the fixture's ledger.
  const auto audit_before = audit_rows().size();
  const auto lines_before = journal_line_count();

  // On success the command answers with the refreshed lists; on refusal it answers with the error
  // text that the assertion prints.
  auto lists = create_donation(in, treasurer_, state());
  ASSERT_TRUE(lists) << lists.error();

  EXPECT_EQ(text("SELECT donation_date || '|' || fund || '|' || fund_id || '|' || account || '|' "
                 "|| account_id || '|' || reference || '|' || status FROM donations WHERE id = 6"),
            "2024-03-06|Tithe|1|Main Checking|1|CHK 102|posted");
  const auto rows = audit_rows();
  ASSERT_EQ(rows.size(), audit_before + 1);
  const AuditRowText& row = rows.back();
  EXPECT_EQ(row.action, "create");
  EXPECT_EQ(row.entity_type, "donation");
  EXPECT_EQ(row.entity_id, 6);
  EXPECT_EQ(row.summary, "Donation created: 2500");
  // A create has no earlier state, so its before image is the empty string rather than a JSON
  // null.
  EXPECT_EQ(row.before_json, "");
  // The audit image keys are in byte order and hold the trimmed names, not the fund and account
  // ids.
  EXPECT_EQ(row.after_json,
            R"({"account":"Main Checking","amountCents":2500,"date":"2024-03-06","donorId":1,)"
            R"("fund":"Tithe","reference":"CHK 102","weeklyBatchId":1})");
  // The outbox event written with the change carries the same summary and images as the audit row.
  const auto outbox = outbox_rows();
  EXPECT_EQ(outbox.back().summary, row.summary);
  EXPECT_EQ(outbox.back().before_json, "");
  EXPECT_EQ(outbox.back().after_json, row.after_json);
  // Exactly one journal line per change; expect_journal_sound then checks the journal as a whole.
  EXPECT_EQ(journal_line_count(), lines_before + 1);
  expect_journal_sound();

  // The answer: [donors, donations, batches], totals of posted rows only.
  // Ana: 5000 + 1000 + 2500; Ben: 2500 + 3000 (his voided 700 counts nothing).
  ASSERT_EQ(lists->donors.size(), 2u);
  EXPECT_EQ(lists->donors[0].name, "Ana Ruiz");
  EXPECT_EQ(lists->donors[0].year_total_cents, 8500);
  EXPECT_EQ(lists->donors[1].year_total_cents, 5500);
  std::vector<std::int64_t> ids;
  for (const auto& d : lists->donations) ids.push_back(d.id);
  // The expected id order pins the list's sort, with the new donation first.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{6, 3, 1, 2, 5}));
  ASSERT_EQ(lists->weekly_batches.size(), 3u);
  // The open batch is the middle one of the three. Its 7500 is donation 1's 5000, already in batch
  // 1, plus the new 2500.
  EXPECT_EQ(lists->weekly_batches[1].id, kOpenBatch);
  EXPECT_EQ(lists->weekly_batches[1].total_cents, 7500);

  // The whole answer serializes as one JSON array of three lists, not as an object with named
  // keys.
  const auto answer = nlohmann::json::parse(to_json_text(*lists));
  ASSERT_TRUE(answer.is_array());
  ASSERT_EQ(answer.size(), 3u);
  // Unlike the audit image, a listed donation carries its id, the donor's name and the fund and
  // account ids, with keys in a fixed order rather than byte order.
  EXPECT_EQ(to_json_text(lists->donations.front()),
            R"({"id":6,"date":"2024-03-06","donorId":1,"weeklyBatchId":1,"donor":"Ana Ruiz",)"
            R"("fund":"Tithe","fundId":1,"account":"Main Checking","accountId":1,)"
            R"("amountCents":2500,"reference":"CHK 102"})");
}

TEST_F(DonationsTest, CreateAcceptsNoBatchAnyOtherBatchStatusAndDatesOutsideTheWeek) {
  NewDonationInput loose = new_donation("2024-04-30");
  // With the batch left empty, the column stores NULL, which the COALESCE shows as 'none'.
  loose.weekly_batch_id.reset();
  ASSERT_TRUE(create_donation(loose, admin_token_, state()));
  EXPECT_EQ(text("SELECT COALESCE(weekly_batch_id, 'none') FROM donations WHERE id = 6"), "none");
  // The audit image still carries the weeklyBatchId key, written as null.
  EXPECT_EQ(last_audit_row().after_json.find("\"weeklyBatchId\":null") != std::string::npos, true);

  // Neither the batch's status nor its week is checked against the date, so a pending batch and a
  // December date pass.
  NewDonationInput legacy = new_donation("2024-12-24");  // far outside the batch's week
  legacy.weekly_batch_id = kPendingBatch;
  ASSERT_TRUE(create_donation(legacy, treasurer_, state()));
  EXPECT_EQ(count("SELECT weekly_batch_id FROM donations WHERE id = 7"), kPendingBatch);
  expect_journal_sound();
}

// One refusal: a name for the failure message, a change that spoils a valid input (and may also
// swap the token), and the exact error it must produce.
struct Refusal {
  const char* name;
  std::function<void(NewDonationInput&, std::string&)> change;
  const char* text;
};

// Where a case spoils two things, its expected text shows which check runs first. The order is
// session, role, amount, period lock (month, year, then an unreadable date), fund, account, batch,
// and last the donor, which only the database's foreign key catches.
TEST_F(DonationsTest, CreateRefusalsAnswerInOrderAndWriteNothing) {
  const std::string expired = "00000000-0000-4000-8000-000000000000";
  const std::vector<Refusal> cases = {
      {"expired session before the amount",
       [&](NewDonationInput& in, std::string& t) { t = expired, in.amount_cents = 0; },
       "Session expired. Please sign in again."},
      {"viewer before the amount",
       [&](NewDonationInput& in, std::string& t) { t = viewer_, in.amount_cents = 0; },
       "Permission denied. This action requires Admin or Treasurer role."},
      {"zero amount", [](NewDonationInput& in, std::string&) { in.amount_cents = 0; },
       "Amount must be greater than zero."},
      {"negative amount before the period lock",
       [](NewDonationInput& in, std::string&) { in.amount_cents = -1, in.date = "2024-01-20"; },
       "Amount must be greater than zero."},
      {"closed month before the fund",
       [](NewDonationInput& in, std::string&) { in.date = "2024-01-20", in.fund = "Nope"; },
       "This month is closed. Reopen the month before changing transactions."},
      {"closed year", [](NewDonationInput& in, std::string&) { in.date = "2023-06-01"; },
       "This year is closed. Reopen the year before changing transactions."},
      {"date the period lock cannot read",
       [](NewDonationInput& in, std::string&) { in.date = " 2024 "; }, "Invalid date."},
      {"fund in other letter case before the account",
       [](NewDonationInput& in, std::string&) { in.fund = "tithe", in.account = "Nope"; },
       "Donation fund was not found or is inactive."},
      {"archived fund", [](NewDonationInput& in, std::string&) { in.fund = "Old Fund"; },
       "Donation fund was not found or is inactive."},
      {"archived account before the batch",
       [](NewDonationInput& in, std::string&) { in.account = "Old Box", in.weekly_batch_id = 99; },
       "Donation account was not found or is inactive."},
      {"unknown account", [](NewDonationInput& in, std::string&) { in.account = "Nope"; },
       "Donation account was not found or is inactive."},
      {"unknown batch", [](NewDonationInput& in, std::string&) { in.weekly_batch_id = 99; },
       "Weekly batch was not found."},
      {"closed batch",
       [](NewDonationInput& in, std::string&) { in.weekly_batch_id = kClosedBatch; },
       "This weekly batch is closed. Reopen it before making donation changes."},
      {"unknown donor", [](NewDonationInput& in, std::string&) { in.donor_id = 99; },
       "FOREIGN KEY constraint failed"},
  };
  // One fingerprint for all cases: every refusal must leave the database exactly as it was, with
  // no partial donation, audit or journal row.
  const std::string before = fingerprint();
  for (const auto& c : cases) {
    NewDonationInput in = new_donation();
    std::string token = treasurer_;
    // The token starts as the treasurer's; only the session and role cases replace it.
    c.change(in, token);
    auto answer = create_donation(in, token, state());
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.text) << c.name;
    EXPECT_EQ(fingerprint(), before) << c.name;
  }
}

// Unlike Refusal there is no token to change, so the role check is tested separately after the
// loop.
struct UpdateRefusal {
  const char* name;
  std::function<void(UpdateDonationInput&)> change;
  const char* text;
};

// The order here differs from create: the amount, then the lock on the new date, then whether the
// row exists and is posted, then the row's current batch, the new batch, the stored row's month,
// the fund, the account and the donor.
TEST_F(DonationsTest, UpdateRefusalsAnswerInTheirOrderAndChangeNothing) {
  const std::vector<UpdateRefusal> cases = {
      {"zero amount before the lock",
       [](UpdateDonationInput& in) { in.donation.amount_cents = 0, in.id = 99; },
       "Amount must be greater than zero."},
      {"closed new month before the row's state",
       [](UpdateDonationInput& in) { in.id = kVoided, in.donation.date = "2024-01-20"; },
       "This month is closed. Reopen the month before changing transactions."},
      {"voided row", [](UpdateDonationInput& in) { in.id = kVoided; },
       "Donation was not found or is not editable."},
      {"missing row", [](UpdateDonationInput& in) { in.id = 99; },
       "Donation was not found or is not editable."},
      {"closed current batch, even moving out of it",
       [](UpdateDonationInput& in) { in.id = kInClosedBatch, in.donation.weekly_batch_id.reset(); },
       "This weekly batch is closed. Reopen it before making donation changes."},
      {"closed current batch before a missing new batch",
       [](UpdateDonationInput& in) { in.id = kInClosedBatch, in.donation.weekly_batch_id = 99; },
       "This weekly batch is closed. Reopen it before making donation changes."},
      {"closed new batch",
       [](UpdateDonationInput& in) { in.donation.weekly_batch_id = kClosedBatch; },
       "This weekly batch is closed. Reopen it before making donation changes."},
      {"missing new batch before the stored month",
       [](UpdateDonationInput& in) { in.id = kInClosedMonth, in.donation.weekly_batch_id = 99; },
       "Weekly batch was not found."},
      {"closed stored month before the fund",
       [](UpdateDonationInput& in) { in.id = kInClosedMonth, in.donation.fund = "Nope"; },
       "This month is closed. Reopen the month before changing transactions."},
      {"bad fund before the account",
       [](UpdateDonationInput& in) { in.donation.fund = "Old Fund", in.donation.account = "x"; },
       "Donation fund was not found or is inactive."},
      {"bad account", [](UpdateDonationInput& in) { in.donation.account = "Old Box"; },
       "Donation account was not found or is inactive."},
      {"unknown donor", [](UpdateDonationInput& in) { in.donation.donor_id = 99; },
       "FOREIGN KEY constraint failed"},
  };
  const std::string before = fingerprint();
  for (const auto& c : cases) {
    UpdateDonationInput in;
    // Every case starts from the posted donation in the open batch with a fully valid replacement.
    in.id = kInOpenBatch;
    in.donation = new_donation();
    c.change(in);
    auto answer = update_donation(in, treasurer_, state());
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.text) << c.name;
    EXPECT_EQ(fingerprint(), before) << c.name;
  }
  // A valid correction by a viewer is refused on role alone.
  UpdateDonationInput in{kInOpenBatch, new_donation()};
  EXPECT_EQ(update_donation(in, viewer_, state()).error(),
            "Permission denied. This action requires Admin or Treasurer role.");
  EXPECT_EQ(fingerprint(), before);
}

// A correction replaces all of the row's fields at once, including clearing the batch, trims the
// texts, and keeps status and created_at.
TEST_F(DonationsTest, UpdateReplacesEveryFieldWithBeforeAndAfterImages) {
  UpdateDonationInput in;
  in.id = kInOpenBatch;
  in.donation.date = " 2024-03-07 ";
  in.donation.donor_id = kBen;
  in.donation.weekly_batch_id.reset();
  in.donation.fund = "Missions";
  in.donation.account = " Cash Box";
  in.donation.amount_cents = 6000;
  in.donation.reference = " moved ";
  auto lists = update_donation(in, treasurer_, state());
  ASSERT_TRUE(lists) << lists.error();

  // Missions and Cash Box resolve to fund and account id 2. The COALESCE shows the cleared batch
  // as '-', and the last field is 1 when created_at survived the update.
  EXPECT_EQ(text("SELECT donation_date || '|' || donor_id || '|' || COALESCE(weekly_batch_id, "
                 "'-') || '|' || fund || '|' || fund_id || '|' || account || '|' || account_id "
                 "|| '|' || amount_cents || '|' || reference || '|' || status || '|' || "
                 "(created_at IS NOT NULL) FROM donations WHERE id = 1"),
            "2024-03-07|2|-|Missions|2|Cash Box|2|6000|moved|posted|1");
  const AuditRowText row = last_audit_row();
  EXPECT_EQ(row.action, "update");
  EXPECT_EQ(row.entity_id, kInOpenBatch);
  EXPECT_EQ(row.summary, "Donation corrected/edited");
  // The before image is the row as the fixture stored it, in the same byte-ordered form as the
  // after image.
  EXPECT_EQ(row.before_json,
            R"({"account":"Main Checking","amountCents":5000,"date":"2024-03-03","donorId":1,)"
            R"("fund":"Tithe","reference":"CHK 101","weeklyBatchId":1})");
  EXPECT_EQ(row.after_json,
            R"({"account":"Cash Box","amountCents":6000,"date":"2024-03-07","donorId":2,)"
            R"("fund":"Missions","reference":"moved","weeklyBatchId":null})");
  EXPECT_EQ(outbox_rows().back().before_json, row.before_json);
  // The batch lost its only posted donation; Ben gained it.
  EXPECT_EQ(lists->weekly_batches[1].total_cents, 0);
  // Ben's 2500 and 3000 plus the moved 6000 give 11500.
  EXPECT_EQ(lists->donors[1].year_total_cents, 2500 + 3000 + 6000);

  // A correction that changes nothing still leaves its audit row and event.
  const auto audit_count = audit_rows().size();
  // Sending the same input again changes no field, yet it still writes an audit row whose two
  // images are equal.
  ASSERT_TRUE(update_donation(in, treasurer_, state()));
  ASSERT_EQ(audit_rows().size(), audit_count + 1);
  EXPECT_EQ(last_audit_row().before_json, last_audit_row().after_json);
  expect_journal_sound();
}

// Tithe's balance and Main Checking's (opening 10000) as of the end of March.
std::pair<std::int64_t, std::int64_t> march_balances(AppState& state) {
  // The state's database handle is locked for both balance queries.
  auto db = state.db.lock();
  EXPECT_TRUE(db);
  // Both balances run through 2024-03-31 and pass no optional value. A failed lookup returns -1 so
  // that the comparison in the caller fails visibly.
  auto fund = available_fund_balance_for_expense_cents(**db, {1, "Tithe", "local"}, "2024-03-31",
                                                       std::nullopt);
  auto account = available_account_balance_for_expense_cents(**db, {1, "Main Checking"},
                                                             "2024-03-31", std::nullopt);
  EXPECT_TRUE(fund && account);
  return {fund.value_or(-1), account.value_or(-1)};
}

TEST_F(DonationsTest, VoidIsTerminalAndStopsCounting) {
  // Tithe: 5000 + 1000 posted (700 voided). Main Checking: 10000 + 5000 + 3000.
  EXPECT_EQ(march_balances(state()), std::make_pair(std::int64_t{6000}, std::int64_t{18000}));
  const auto audit_count = audit_rows().size();
  VoidDonationInput in{kInOpenBatch, "  Bounced check "};
  auto lists = void_donation(in, treasurer_, state());
  ASSERT_TRUE(lists) << lists.error();

  // The voided row keeps its amount and batch; only status and the trimmed reason change.
  EXPECT_EQ(text("SELECT status || '|' || void_reason || '|' || amount_cents || '|' || "
                 "weekly_batch_id FROM donations WHERE id = 1"),
            "voided|Bounced check|5000|1");
  ASSERT_EQ(audit_rows().size(), audit_count + 1);
  const AuditRowText row = last_audit_row();
  EXPECT_EQ(row.action, "void");
  EXPECT_EQ(row.summary, "Donation voided: Bounced check");
  EXPECT_EQ(row.before_json,
            R"({"account":"Main Checking","amountCents":5000,"date":"2024-03-03","donorId":1,)"
            R"("fund":"Tithe","reference":"CHK 101","weeklyBatchId":1})");
  // The after image of a void holds only the reason and the new status, not the whole donation.
  EXPECT_EQ(row.after_json, R"({"reason":"Bounced check","status":"voided"})");
  expect_journal_sound();

  // Gone from the list, the balances and every total.
  EXPECT_EQ(march_balances(state()), std::make_pair(std::int64_t{1000}, std::int64_t{13000}));
  for (const auto& d : lists->donations) EXPECT_NE(d.id, kInOpenBatch);
  // Ana's posted total drops from 5000 + 1000 to 1000.
  EXPECT_EQ(lists->donors[0].year_total_cents, 1000);
  EXPECT_EQ(lists->weekly_batches[1].total_cents, 0);

  // Terminal: neither a second void nor a correction touches it again.
  const std::string after_void = fingerprint();
  // A second void gets the same text as a missing donation, and a correction is refused as not
  // editable. The fingerprint proves neither wrote anything.
  EXPECT_EQ(void_donation(in, treasurer_, state()).error(),
            "Donation was not found or is already voided.");
  EXPECT_EQ(update_donation({kInOpenBatch, new_donation()}, treasurer_, state()).error(),
            "Donation was not found or is not editable.");
  EXPECT_EQ(fingerprint(), after_void);
}

// Each case carries its own token. Role comes before the reason, and a blank reason is refused
// before the donation is looked up, so id 99 never gets to fail. The row's state comes before its
// month, and the month before its batch.
TEST_F(DonationsTest, VoidRefusalsAnswerInTheirOrderAndWriteNothing) {
  struct Case {
    const char* name;
    std::string token;
    VoidDonationInput input;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"viewer before the reason",
       viewer_,
       {99, " "},
       "Permission denied. This action requires Admin or Treasurer role."},
      {"blank reason before the row is read",
       treasurer_,
       {99, " \t\n"},
       "A reason is required to void a donation."},
      {"missing donation",
       treasurer_,
       {99, "typo"},
       "Donation was not found or is already voided."},
      {"already voided",
       treasurer_,
       {kVoided, "typo"},
       "Donation was not found or is already voided."},
      {"closed month",
       treasurer_,
       {kInClosedMonth, "typo"},
       "This month is closed. Reopen the month before changing transactions."},
      {"closed batch",
       treasurer_,
       {kInClosedBatch, "typo"},
       "This weekly batch is closed. Reopen it before making donation changes."},
  };
  const std::string before = fingerprint();
  for (const auto& c : cases) {
    auto answer = void_donation(c.input, c.token, state());
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.text) << c.name;
    EXPECT_EQ(fingerprint(), before) << c.name;
  }
}

// Once audit rows are refused, each of the three commands reports that error, and its donation and
// journal writes are rolled back with it.
TEST_F(DonationsTest, FailedAuditRowRollsTheWholeChangeBack) {
  refuse_audit_rows();
  const std::string before = fingerprint();
  EXPECT_EQ(create_donation(new_donation(), treasurer_, state()).error(), "audit row refused");
  EXPECT_EQ(update_donation({kInOpenBatch, new_donation()}, treasurer_, state()).error(),
            "audit row refused");
  EXPECT_EQ(void_donation({kInOpenBatch, "x"}, treasurer_, state()).error(), "audit row refused");
  EXPECT_EQ(fingerprint(), before);
}

// Pure formatting: keys sort by byte, texts are kept untrimmed and JSON-escaped, the int64 maximum
// prints exactly, an empty optional batch prints as null, and an empty reference stays "".
TEST(DonationAuditJson, KeysInByteOrderTextsAsGiven) {
  EXPECT_EQ(donation_audit_json(" 2024-03-06", -4, std::nullopt, "Fund \"A\"", "Caja\n",
                                9223372036854775807, ""),
            R"({"account":"Caja\n","amountCents":9223372036854775807,"date":" 2024-03-06",)"
            R"("donorId":-4,"fund":"Fund \"A\"","reference":"","weeklyBatchId":null})");
}

}  // namespace
