// Weekly batches through open, counted close and reopen, and donors, on the
// hand-made ledger of DonationsFixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "donations_test_support.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

using WeeklyBatchesTest = DonationsFixture;
using DonorsTest = DonationsFixture;

// Returns a pointer into the given list, so it stays valid only while that list lives; when the id
// is absent it records a test failure and returns nullptr rather than stopping the test.
const WeeklyBatch* find_batch(const std::vector<WeeklyBatch>& list, std::int64_t id) {
  for (const auto& b : list) {
    if (b.id == id) return &b;
  }
  ADD_FAILURE() << "batch " << id << " not in the list";
  return nullptr;
}

// The open batch's registered total is 5000 cents, so any other count needs a non-blank note, and
// each refused call must leave the fingerprint of the data unchanged.
TEST_F(WeeklyBatchesTest, CloseAgainstCountedTotalThenReopenAndCloseAgain) {
  // Registered total of the open batch: 5000 posted (its 700 is voided).
  const std::string untouched = fingerprint();
  // The note holds only spaces and a no-break space, which counts as blank here, so the 100-cent
  // mismatch is refused.
  EXPECT_EQ(close_weekly_batch({kOpenBatch, 5100, " \u00a0 "}, treasurer_, state()).error(),
            "A closing note is required when counted total does not match registered total.");
  EXPECT_EQ(fingerprint(), untouched);

  // Counted 5100 against registered 5000 gives a difference of 5100 - 5000 = 100, and the note is
  // stored with its outer spaces trimmed.
  auto closed = close_weekly_batch({kOpenBatch, 5100, " One extra bill "}, treasurer_, state());
  ASSERT_TRUE(closed) << closed.error();
  const WeeklyBatch* b = find_batch(*closed, kOpenBatch);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->status, "closed");
  EXPECT_EQ(b->total_cents, 5000);
  EXPECT_EQ(b->counted_total_cents, 5100);
  EXPECT_EQ(b->difference_cents, 100);
  EXPECT_EQ(b->close_notes, "One extra bill");
  EXPECT_EQ(b->closed_at.size(), 19u) << b->closed_at;  // YYYY-MM-DD HH:MM:SS
  AuditRowText row = last_audit_row();
  EXPECT_EQ(row.action, "close");
  EXPECT_EQ(row.entity_type, "weekly_batch");
  EXPECT_EQ(row.entity_id, kOpenBatch);
  EXPECT_EQ(row.summary, "Weekly batch closed: Week of March 3");
  EXPECT_EQ(row.before_json, "");
  // The close row has no before image; its after image lists the keys alphabetically and records
  // both totals and the difference.
  EXPECT_EQ(row.after_json,
            R"({"countedTotalCents":5100,"differenceCents":100,"id":1,"notes":"One extra bill",)"
            R"("registeredTotalCents":5000,"status":"closed","title":"Week of March 3"})");

  // Closed: its donations are frozen.
  const std::string frozen = fingerprint();
  // The expected text shows that both the default new donation and kInOpenBatch belong to the
  // batch that was just closed, so both changes are refused while it stays closed.
  EXPECT_EQ(create_donation(new_donation(), treasurer_, state()).error(),
            "This weekly batch is closed. Reopen it before making donation changes.");
  EXPECT_EQ(void_donation({kInOpenBatch, "x"}, treasurer_, state()).error(),
            "This weekly batch is closed. Reopen it before making donation changes.");
  EXPECT_EQ(close_weekly_batch({kOpenBatch, 5000, ""}, treasurer_, state()).error(),
            "This weekly batch is already closed.");
  EXPECT_EQ(fingerprint(), frozen);

  // Trimming removes only the outer spaces; the inner tab survives into reopened_reason and the
  // audit row.
  auto reopened = reopen_weekly_batch({kOpenBatch, " Recount\tneeded "}, treasurer_, state());
  ASSERT_TRUE(reopened) << reopened.error();
  b = find_batch(*reopened, kOpenBatch);
  EXPECT_EQ(b->status, "open");
  EXPECT_EQ(b->closed_at, "");
  EXPECT_EQ(b->counted_total_cents, 5100);  // the last close's figures stay
  EXPECT_EQ(b->close_notes, "One extra bill");
  EXPECT_EQ(text("SELECT reopened_reason FROM weekly_donation_batches WHERE id = 1"),
            "Recount\tneeded");
  row = last_audit_row();
  EXPECT_EQ(row.action, "reopen");
  EXPECT_EQ(row.summary, "Weekly batch reopened: Week of March 3");
  EXPECT_EQ(row.after_json,
            R"({"id":1,"reason":"Recount\tneeded","status":"open","title":"Week of March 3"})");

  // Equal totals need no note; the new close replaces the old figures.
  auto again = close_weekly_batch({kOpenBatch, 5000, "   "}, treasurer_, state());
  ASSERT_TRUE(again) << again.error();
  b = find_batch(*again, kOpenBatch);
  EXPECT_EQ(b->difference_cents, 0);
  EXPECT_EQ(b->close_notes, "");
  EXPECT_EQ(last_audit_row().after_json,
            R"({"countedTotalCents":5000,"differenceCents":0,"id":1,"notes":"",)"
            R"("registeredTotalCents":5000,"status":"closed","title":"Week of March 3"})");
  // A later close does not clear the reason kept from the last reopen.
  EXPECT_EQ(text("SELECT reopened_reason FROM weekly_donation_batches WHERE id = 1"),
            "Recount\tneeded");
  expect_journal_sound();
}

// Counted 0 against 5000 gives 0 - 5000 = -5000; the accepted close is made with the admin token
// rather than the treasurer's.
TEST_F(WeeklyBatchesTest, ShortCountAndEmptyBatch) {
  // Counted 0 against 5000: refused without a note, accepted with one.
  EXPECT_EQ(close_weekly_batch({kOpenBatch, 0, ""}, treasurer_, state()).error(),
            "A closing note is required when counted total does not match registered total.");
  auto closed = close_weekly_batch({kOpenBatch, 0, "Envelope lost"}, admin_token_, state());
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_EQ(find_batch(*closed, kOpenBatch)->difference_cents, -5000);
  EXPECT_NE(last_audit_row().after_json.find(R"("differenceCents":-5000)"), std::string::npos);

  // A batch without donations closes at 0 with no note. Its status word
  // ("pending", from old data) is not "closed", so it may be closed.
  auto empty = close_weekly_batch({kPendingBatch, 0, ""}, treasurer_, state());
  // The pending batch (id 3) has no donations, so its registered and counted totals are both 0 and
  // no note is needed.
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(last_audit_row().after_json,
            R"({"countedTotalCents":0,"differenceCents":0,"id":3,"notes":"",)"
            R"("registeredTotalCents":0,"status":"closed","title":"Legacy week"})");
  expect_journal_sound();
}

TEST_F(WeeklyBatchesTest, CreateStoresTrimmedTextsWithoutCheckingTheirOrder) {
  // The fields go in the order title, week start, week end, deposit date and notes, as the audit
  // row shows; this start date falls after the end date and is still accepted.
  NewWeeklyBatchInput in{" Week of March 17 ", " 2024-03-17", "2024-03-11 ", " ", " Youth day "};
  auto list = create_weekly_batch(in, treasurer_, state());
  // The fixture holds three batches, so the new one gets id 4 and the list grows to 4.
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 4u);
  const WeeklyBatch& b = list->front();  // newest week start first
  EXPECT_EQ(b.id, 4);
  EXPECT_EQ(b.title, "Week of March 17");
  EXPECT_EQ(b.week_end_date, "2024-03-11");
  EXPECT_EQ(b.status, "open");
  EXPECT_EQ(b.closed_at, "");
  const AuditRowText row = last_audit_row();
  EXPECT_EQ(row.action, "create");
  EXPECT_EQ(row.entity_id, 4);
  EXPECT_EQ(row.summary, "Weekly batch created: Week of March 17");
  EXPECT_EQ(row.after_json, R"({"depositDate":"","notes":"Youth day","title":"Week of March 17",)"
                            R"("weekEndDate":"2024-03-11","weekStartDate":"2024-03-17"})");

  // The same title and week again is taken; an end date that is no date is not.
  auto no_date = create_weekly_batch({"Week of March 17", "2024-03-17", "someday", "", ""},
                                     treasurer_, state());
  // A repeat of the same title and week start is not refused, but an end date that does not parse
  // is, with the date error.
  ASSERT_FALSE(no_date);
  EXPECT_EQ(no_date.error(), "Invalid date.");
  ASSERT_TRUE(create_weekly_batch({"Week of March 17", "2024-03-17", "2024-03-23", "", ""},
                                  treasurer_, state()));
  // Both rows with this title exist, so titles are not unique.
  EXPECT_EQ(count("SELECT COUNT(*) FROM weekly_donation_batches WHERE title = 'Week of March 17'"),
            2);
  expect_journal_sound();
}

// Each case pins which check answers first when several would fail: role, then required texts and
// amounts, then the lookup, then the batch status, then the month or year lock.
TEST_F(WeeklyBatchesTest, RefusalsAnswerInTheirOrderAndWriteNothing) {
  // Batches whose week starts in the closed January: one closed, one open.
  exec(
      "INSERT INTO weekly_donation_batches (title, week_start_date, week_end_date, status) "
      "VALUES ('January closed', '2024-01-07', '2024-01-13', 'closed'), "
      "('January open', '2024-01-14', '2024-01-20', 'open')");
  // The insert follows the three fixture batches, so the two new rows take ids 4 and 5.
  const std::int64_t jan_closed = 4, jan_open = 5;
  const std::string permission = "Permission denied. This action requires Admin or Treasurer role.";
  const std::string month = "This month is closed. Reopen the month before changing transactions.";
  struct Case {
    const char* name;
    std::function<Result<std::vector<WeeklyBatch>>()> run;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"create: viewer before the title",
       [&] {
         return create_weekly_batch({" ", "", "", "", ""}, viewer_, state());
       },
       permission},
      {"create: blank title before blank dates",
       [&] {
         return create_weekly_batch({" \n", " ", "", "", ""}, treasurer_, state());
       },
       "Batch title is required."},
      {"create: blank end date",
       [&] {
         return create_weekly_batch({"W", "2024-03-17", " ", "", ""}, treasurer_, state());
       },
       "Week start and end dates are required."},
      {"create: week starting in a closed month",
       [&] {
         // The week starts in the closed January and ends in February, and it is refused with the
         // month text.
         return create_weekly_batch({"W", "2024-01-28", "2024-02-03", "", ""}, treasurer_, state());
       },
       month},
      {"create: week starting in a closed year",
       [&] {
         // A start date in the closed year gives the year text rather than the month text.
         return create_weekly_batch({"W", "2023-12-31", "2024-01-06", "", ""}, treasurer_, state());
       },
       "This year is closed. Reopen the year before changing transactions."},
      {"close: viewer before the amount",
       [&] {
         // A viewer is refused before the negative amount or the unknown id is looked at.
         return close_weekly_batch({99, -1, ""}, viewer_, state());
       },
       permission},
      {"close: negative count before the lookup",
       [&] {
         // The negative count is refused before batch 99 is looked up, so the not-found text is
         // not reached.
         return close_weekly_batch({99, -1, "note"}, treasurer_, state());
       },
       "Counted total cannot be negative."},
      {"close: unknown batch",
       [&] {
         return close_weekly_batch({99, 0, ""}, treasurer_, state());
       },
       "Weekly batch was not found."},
      {"close: already closed before the period lock",
       [&] {
         // This batch's week starts in the closed January, yet the already-closed text comes
         // first.
         return close_weekly_batch({jan_closed, 0, ""}, treasurer_, state());
       },
       "This weekly batch is already closed."},
      {"close: week starting in a closed month",
       [&] {
         return close_weekly_batch({jan_open, 0, ""}, treasurer_, state());
       },
       month},
      {"reopen: viewer before the reason",
       [&] {
         return reopen_weekly_batch({99, ""}, viewer_, state());
       },
       permission},
      {"reopen: blank reason before the lookup",
       [&] {
         // An ideographic space alone counts as a blank reason.
         return reopen_weekly_batch({99, "\u3000"}, treasurer_, state());
       },
       "A reason is required to reopen a weekly batch."},
      {"reopen: unknown batch",
       [&] {
         return reopen_weekly_batch({99, "r"}, treasurer_, state());
       },
       "Weekly batch was not found."},
      {"reopen: an open batch",
       [&] {
         return reopen_weekly_batch({kOpenBatch, "r"}, treasurer_, state());
       },
       "Only closed weekly batches can be reopened."},
      {"reopen: a status that is not exactly closed",
       [&] {
         // The status must be exactly "closed"; the pending batch does not qualify.
         return reopen_weekly_batch({kPendingBatch, "r"}, treasurer_, state());
       },
       "Only closed weekly batches can be reopened."},
      {"reopen: open batch before the period lock",
       [&] {
         // The batch is open and in a closed month; the status check answers before the period
         // lock.
         return reopen_weekly_batch({jan_open, "r"}, treasurer_, state());
       },
       "Only closed weekly batches can be reopened."},
      {"reopen: week starting in a closed month",
       [&] {
         return reopen_weekly_batch({jan_closed, "r"}, treasurer_, state());
       },
       month},
  };
  const std::string before = fingerprint();
  for (const auto& c : cases) {
    auto answer = c.run();
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.text) << c.name;
    EXPECT_EQ(fingerprint(), before) << c.name;
  }

  // With audit inserts failing, a close that would otherwise succeed returns that failure, and the
  // unchanged fingerprint shows the batch update is not kept without its audit row.
  refuse_audit_rows();
  EXPECT_EQ(close_weekly_batch({kOpenBatch, 5000, ""}, treasurer_, state()).error(),
            "audit row refused");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(DonorsTest, CreateStoresTrimmedTextsAndNeverMergesNames) {
  // The fixture holds two donors, so this one gets id 3; every field is trimmed before it is
  // stored and audited.
  auto list = create_donor({"  Carla Díaz ", " carla@example.org ", " 555-0101 ", " Spanish "},
                           treasurer_, state());
  ASSERT_TRUE(list) << list.error();
  AuditRowText row = last_audit_row();
  EXPECT_EQ(row.action, "create");
  EXPECT_EQ(row.entity_type, "donor");
  EXPECT_EQ(row.entity_id, 3);
  EXPECT_EQ(row.summary, "Donor created: Carla Díaz");
  EXPECT_EQ(row.before_json, "");
  EXPECT_EQ(row.after_json,
            R"({"email":"carla@example.org","name":"Carla Díaz","phone":"555-0101",)"
            R"("preferredLanguage":"Spanish"})");

  // Blank extras are stored blank (no "English" default), a second donor of
  // the same name is a new row.
  list = create_donor({"Carla Díaz", "", " ", ""}, admin_token_, state());
  ASSERT_TRUE(list) << list.error();
  // Blank extras are stored as empty strings, and preferredLanguage gets no default value.
  EXPECT_EQ(last_audit_row().after_json,
            R"({"email":"","name":"Carla Díaz","phone":"","preferredLanguage":""})");
  ASSERT_EQ(list->size(), 4u);
  std::vector<std::string> names;
  for (const auto& d : *list) {
    names.push_back(d.name);
    EXPECT_EQ(d.status, "Active");
  }
  // The list comes back ordered by name, and both donors named Carla Díaz remain separate Active
  // rows.
  EXPECT_EQ(names, (std::vector<std::string>{"Ana Ruiz", "Ben Cole", "Carla Díaz", "Carla Díaz"}));
  // The two rows with the same name have no fixed order between them, so the row with id 4 is
  // picked from either place.
  const Donor& second = (*list)[2].id == 4 ? (*list)[2] : (*list)[3];
  // The donor's JSON keeps its fields in declared order, and a new donor has a year total of 0.
  EXPECT_EQ(to_json_text(second),
            R"({"id":4,"name":"Carla Díaz","email":"","phone":"","preferredLanguage":"",)"
            R"("yearTotalCents":0,"status":"Active"})");
  expect_journal_sound();

  const std::string before = fingerprint();
  // A viewer is refused before the blank name is checked.
  EXPECT_EQ(create_donor({" ", "", "", ""}, viewer_, state()).error(),
            "Permission denied. This action requires Admin or Treasurer role.");
  // A name of spaces and a tab is blank after trimming, so a filled email does not make the donor
  // acceptable.
  EXPECT_EQ(create_donor({" \t ", "a@b", "", ""}, treasurer_, state()).error(),
            "Donor name is required.");
  EXPECT_EQ(fingerprint(), before);
}

}  // namespace
