// Month and year close and reopen: the gates in their order with their exact
// texts (a refusal writes nothing), the stored rows through close, reopen and
// close again, one audit row and one journal line per change, and the period
// lock that follows the stored status.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "close/closes.h"
#include "close/statuses.h"
#include "close_test_support.h"
#include "period/period_lock.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

using Ref = CloseWorld::Ref;

// Shared opening of the month refusal for negative funds; each case appends entries such as
// "Building: -$6.00", joined by "; " and ending with a period.
constexpr const char* kFundsNegative =
    "Cannot close month because some funds have negative balances: ";

// Closes every month of a year through the stored rows, as twelve month
// closes would have left them.
void close_all_months(CloseWorld& w, int year) {
  // Builds one multi-row VALUES list, e.g. for 2024 "(2024, 1, 'closed'), (2024, 2, 'closed'), …",
  // so that a single INSERT writes all twelve rows.
  std::string values;
  for (int m = 1; m <= 12; ++m) {
    values +=
        (m > 1 ? ", (" : "(") + std::to_string(year) + ", " + std::to_string(m) + ", 'closed')";
  }
  w.exec("INSERT INTO monthly_closes (year, month, status) VALUES " + values);
}

// A world with one fund and one account, both healthy.
struct Basics {
  // Ids returned by w.fund and w.account, used when recording expenses against them.
  std::int64_t fund, account;
};
// Amounts are in cents (the -50 account later prints as -$0.50), so Checking opens at $10.00; a
// braced list runs its calls left to right, so the fund is created before the account.
Basics basics(CloseWorld& w) { return {w.fund("General"), w.account("Checking", 1000)}; }

// One refusal scenario: setup builds rows inside the test's transaction, and run returns the
// joined texts that must equal expected.
struct GateCase {
  const char* name;
  std::function<void(CloseWorld&)> setup;
  std::function<std::string(CloseWorld&)> run;  // the refusal text, or "" on success
  std::string expected;
};

template <class T>
std::string error_of(const Result<T>& r) {
  // An empty string means success, so an expected "" in a case would mean the call went through.
  return r ? std::string() : r.error();
}

// A null token makes the call as the treasurer; the viewer case passes &w.viewer to reach the role
// gate.
std::string close_m(CloseWorld& w, std::int64_t year, std::int64_t month,
                    const std::string& notes = "", const std::string* token = nullptr) {
  return error_of(close_month({year, month, notes}, token ? *token : w.treasurer, w.state()));
}
std::string reopen_m(CloseWorld& w, std::int64_t year, std::int64_t month,
                     const std::string& reason) {
  return error_of(reopen_month({year, month, reason}, w.treasurer, w.state()));
}
std::string close_y(CloseWorld& w, std::int64_t year, const std::string* token = nullptr) {
  return error_of(close_year({year, ""}, token ? *token : w.treasurer, w.state()));
}
std::string reopen_y(CloseWorld& w, std::int64_t year, const std::string& reason) {
  return error_of(reopen_year({year, reason}, w.treasurer, w.state()));
}

TEST(ClosePeriods, GatesRefuseWithTheirTextsAndWriteNothing) {
  // Several cases fix the gate order. A blank reason beats month 13 and also beats a year that was
  // never closed. An unknown token answers before a year with nothing closed. A closed year
  // answers before "already closed" for a month that is itself closed.
  const std::vector<GateCase> cases = {
      {"viewer", [](CloseWorld&) {},
       [](CloseWorld& w) { return close_m(w, 2024, 3, "", &w.viewer); },
       "Permission denied. This action requires Admin or Treasurer role."},
      {"unknown session", [](CloseWorld&) {},
       [](CloseWorld& w) {
         // Not a session the world issued, so the session text comes back even though 2024 has no
         // closed months.
         const std::string none = "nobody";
         return close_y(w, 2024, &none);
       },
       "Session expired. Please sign in again."},
      {"month out of range", [](CloseWorld&) {}, [](CloseWorld& w) { return close_m(w, 2024, 13); },
       "Month must be between 1 and 12."},
      {"closed year, month closed too",
       [](CloseWorld& w) {
         close_all_months(w, 2024);
         // Month 3 is closed too, so "already closed" would also apply; the year text wins for
         // both close and reopen.
         w.exec("INSERT INTO annual_closes (year, status) VALUES (2024, 'closed')");
       },
       [](CloseWorld& w) { return close_m(w, 2024, 3) + "|" + reopen_m(w, 2024, 3, "typo"); },
       "This year is closed. Reopen the year before changing monthly close status.|"
       "This year is closed. Reopen the year before changing monthly close status."},
      {"already closed",
       [](CloseWorld& w) {
         w.exec("INSERT INTO monthly_closes (year, month, status) VALUES (2024, 3, 'closed')");
       },
       [](CloseWorld& w) { return close_m(w, 2024, 3); }, "This month is already closed."},
      {"open batch starting on the last day",
       [](CloseWorld& w) {
         basics(w);
         // The batch starts on March 31 and runs into April; starting inside March is enough to
         // block March.
         w.weekly_batch("2024-03-31", "2024-04-06");
       },
       [](CloseWorld& w) { return close_m(w, 2024, 3); },
       "This month has open weekly batches. Close all weekly batches before closing the month."},
      {"negative fund from an earlier month",
       [](CloseWorld& w) {
         Basics b = basics(w);
         std::int64_t building = w.fund("Building");
         // The fund has no income, so January's 600 leaves Building at -$6.00, and that still
         // blocks March because balances run to the end of the month.
         w.expense("2024-01-10", {"Building", building}, {"Checking", b.account}, 600);
       },
       [](CloseWorld& w) { return close_m(w, 2024, 3); },
       std::string(kFundsNegative) + "Building: -$6.00."},
      {"negative account",
       [](CloseWorld& w) {
         basics(w);
         // General and Checking stay healthy, so Petty at -50 is the only refusal.
         w.account("Petty", -50);
       },
       [](CloseWorld& w) { return close_m(w, 2024, 3); },
       "Cannot close month because some accounts have negative balances: Petty: -$0.50."},
      {"negative funds and accounts: the funds alone are named",
       [](CloseWorld& w) {
         std::int64_t youth = w.fund("Youth");
         std::int64_t building = w.fund("building");
         // Checking starts at 0 and goes below zero too, but only the funds are named.
         std::int64_t checking = w.account("Checking", 0);
         w.expense("2024-03-02", {"Youth", youth}, {"Checking", checking}, 1205);
         // Names sort without regard to case, so "building" (-$250.00) precedes "Youth" (-$12.05).
         w.expense("2024-03-03", {"building", building}, {"Checking", checking}, 25000);
       },
       [](CloseWorld& w) { return close_m(w, 2024, 3); },
       std::string(kFundsNegative) + "building: -$250.00; Youth: -$12.05."},
      {"reopen without a reason comes before the month check", [](CloseWorld&) {},
       [](CloseWorld& w) { return reopen_m(w, 2024, 13, " \t "); },
       "A reason is required to reopen a month."},
      {"reopen a month out of range", [](CloseWorld&) {},
       [](CloseWorld& w) { return reopen_m(w, 2024, 13, "typo"); },
       "Month must be between 1 and 12."},
      {"reopen a month never closed or already reopened",
       [](CloseWorld& w) {
         // March has no row and April is 'reopened'; both give the same refusal.
         w.exec("INSERT INTO monthly_closes (year, month, status) VALUES (2024, 4, 'reopened')");
       },
       [](CloseWorld& w) { return reopen_m(w, 2024, 3, "typo") + "|" + reopen_m(w, 2024, 4, "x"); },
       "Only a closed month can be reopened.|Only a closed month can be reopened."},
      {"year with months 3 and 11 reopened and 12 never closed",
       [](CloseWorld& w) {
         close_all_months(w, 2024);
         w.exec("UPDATE monthly_closes SET status = 'reopened' WHERE month IN (3, 11)");
         // Unclosed months are listed ascending as two-digit numbers, whether reopened (03, 11) or
         // missing (12).
         w.exec("DELETE FROM monthly_closes WHERE month = 12");
       },
       [](CloseWorld& w) { return close_y(w, 2024); },
       "Cannot close year because these months are not closed: 03, 11, 12."},
      {"year with no month closed", [](CloseWorld&) {},
       [](CloseWorld& w) { return close_y(w, 2024); },
       "Cannot close year because these months are not closed: 01, 02, 03, 04, 05, 06, 07, 08, "
       "09, 10, 11, 12."},
      {"year already closed",
       [](CloseWorld& w) {
         // No monthly rows exist, yet "already closed" answers first, so it is checked before the
         // unclosed months.
         w.exec("INSERT INTO annual_closes (year, status) VALUES (2024, 'closed')");
       },
       [](CloseWorld& w) { return close_y(w, 2024); }, "This year is already closed."},
      {"year with a fund negative at December 31",
       [](CloseWorld& w) {
         close_all_months(w, 2024);
         Basics b = basics(w);
         // Only the balance gate is left: a 1-cent expense on December 31 leaves General at
         // -$0.01.
         w.expense("2024-12-31", {"General", b.fund}, {"Checking", b.account}, 1);
       },
       [](CloseWorld& w) { return close_y(w, 2024); },
       "Cannot close year because some funds have negative balances: General: -$0.01."},
      {"year with an account negative at December 31",
       [](CloseWorld& w) {
         close_all_months(w, 2024);
         // Without basics, this -100 account is the only one, reported as -$1.00.
         w.account("Checking", -100);
       },
       [](CloseWorld& w) { return close_y(w, 2024); },
       "Cannot close year because some accounts have negative balances: Checking: -$1.00."},
      {"reopen a year never closed", [](CloseWorld&) {},
       [](CloseWorld& w) { return reopen_y(w, 2024, "typo"); },
       "Only a closed year can be reopened."},
      {"reopen a year without a reason", [](CloseWorld&) {},
       [](CloseWorld& w) { return reopen_y(w, 2024, "  "); },
       "A reason is required to reopen a closed year."},
  };
  // One database for every case: each runs inside a transaction that is
  // rolled back afterwards (the refusals themselves must write nothing).
  CloseWorld w;
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // BEGIN comes before setup, so the rollback also removes the setup rows and every case starts
    // from the same database.
    w.exec("BEGIN");
    c.setup(w);
    // Taken after setup, so the comparison catches only writes made by the refused call.
    const std::string before = w.written_state();
    EXPECT_EQ(c.run(w), c.expected);
    EXPECT_EQ(w.written_state(), before);
    w.exec("ROLLBACK");
  }
  // The journal is not part of the rollback, so an empty journal shows that no refusal ever
  // appended a line.
  EXPECT_TRUE(audit_test::journal_lines(w.journal_dir()).empty());
}

TEST(ClosePeriods, WhatDoesNotBlockAClose) {
  CloseWorld w;
  Basics b = basics(w);
  // A batch that starts in February blocks nothing in March, nor does a
  // closed batch; an archived fund or account below zero and a balance of
  // exactly zero never block; a fund that only goes below zero in April
  // does not block March.
  w.weekly_batch("2024-02-29", "2024-03-06");
  // The third argument gives the batch a status; a closed batch in March does not block.
  w.weekly_batch("2024-03-10", "2024-03-16", "closed");
  // The false argument marks the fund archived (likewise the account below), so their negative
  // balances are skipped.
  std::int64_t old_fund = w.fund("Old", "local", false);
  w.account("Closed Account", -500, false);
  // Checking goes from 1000 to exactly 0 here, and a zero balance does not block.
  w.expense("2024-03-05", {"Old", old_fund}, {"Checking", b.account}, 1000);
  // General and Checking go to -1 only on April 1, after the March end date.
  w.expense("2024-04-01", {"General", b.fund}, {"Checking", b.account}, 1);
  auto summary = close_month({2024, 3, ""}, w.treasurer, w.state());
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->close_status, "closed");
  // February of a leap year is checked as of the 29th: an expense on the
  // 29th blocks, one on March 1 did not count there.
  w.exec("UPDATE weekly_donation_batches SET status = 'closed'");
  // At February 29, Checking is 999 because the March 5 expense does not count yet, so only
  // General (-$0.01) is named.
  w.expense("2024-02-29", {"General", b.fund}, {"Checking", b.account}, 1);
  EXPECT_EQ(close_m(w, 2024, 2), std::string(kFundsNegative) + "General: -$0.01.");
}

struct AuditText {
  std::string action, entity_type;
  std::int64_t entity_id;
  std::string summary, before_json, after_json;
  // The defaulted == lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const AuditText&) const = default;
};

std::vector<AuditText> audit_rows(CloseWorld& w) {
  std::vector<AuditText> rows;
  // The connection lock is held until the function returns, while the statement is stepped.
  auto conn = w.state().db.lock();
  // Ordering by id returns the rows in insertion order, one per change.
  auto stmt = (*conn)->prepare(
      "SELECT action, entity_type, entity_id, summary, before_json, "
      "after_json FROM audit_logs ORDER BY id");
  while (*stmt->step()) {
    rows.push_back({*stmt->col_text(0), *stmt->col_text(1), *stmt->col_i64(2), *stmt->col_text(3),
                    *stmt->col_text(4), *stmt->col_text(5)});
  }
  return rows;
}

// Lets gtest print differing rows field by field, separated by "|".
std::ostream& operator<<(std::ostream& os, const AuditText& a) {
  return os << a.action << "|" << a.entity_type << "|" << a.entity_id << "|" << a.summary << "|"
            << a.before_json << "|" << a.after_json;
}

TEST(ClosePeriods, MonthCloseReopenCloseKeepsTheRowAndAuditsEachChange) {
  CloseWorld w;
  // Surrounding spaces and the newline are trimmed before the notes are stored and returned.
  auto first = close_month({2024, 3, "  Bank statement reconciled \n"}, w.treasurer, w.state());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->close_status, "closed");
  EXPECT_EQ(first->close_notes, "Bank statement reconciled");
  // Nineteen characters is the "2000-01-01 00:00:00" layout used by the stored times.
  EXPECT_EQ(first->closed_at.size(), 19u) << first->closed_at;
  const std::string created = w.text("SELECT created_at FROM monthly_closes");
  // Age the stored times so that the second close's time shows.
  w.exec(
      "UPDATE monthly_closes SET created_at = '2000-01-01 00:00:00', "
      "closed_at = '2000-01-01 00:00:00'");

  // The reopen reason is trimmed and returned as close_notes.
  auto reopened = reopen_month({2024, 3, " Late deposit "}, w.treasurer, w.state());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->close_status, "reopened");
  EXPECT_EQ(reopened->close_notes, "Late deposit");
  EXPECT_EQ(reopened->closed_at, "");
  // Reopening sets closed_at back to NULL in the row, which reads as "" in the result.
  EXPECT_EQ(w.count("SELECT COUNT(*) FROM monthly_closes WHERE closed_at IS NULL"), 1);

  auto again = close_month({2024, 3, ""}, w.treasurer, w.state());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->close_notes, "");
  // A fresh closed_at shows the second close wrote its own time, not the aged one.
  EXPECT_NE(again->closed_at, "2000-01-01 00:00:00");
  EXPECT_EQ(w.count("SELECT COUNT(*) FROM monthly_closes"), 1);
  // The row keeps id 1: the same row is updated rather than a new one inserted.
  EXPECT_EQ(w.count("SELECT id FROM monthly_closes"), 1);
  // created_at keeps the aged value; only the status fields change on later closes.
  EXPECT_EQ(w.text("SELECT created_at FROM monthly_closes"), "2000-01-01 00:00:00");
  EXPECT_FALSE(created.empty());

  // The month's entity id is year × 100 + month (2024 × 100 + 3 = 202403); the after JSON has
  // sorted keys and carries "reason" on a reopen in place of "notes".
  const std::vector<AuditText> expected = {
      {"close", "monthly_close", 202403, "Month closed: 2024-03", "",
       R"({"month":3,"notes":"Bank statement reconciled","status":"closed","year":2024})"},
      {"reopen", "monthly_close", 202403, "Month reopened: 2024-03", "",
       R"({"month":3,"reason":"Late deposit","status":"reopened","year":2024})"},
      {"close", "monthly_close", 202403, "Month closed: 2024-03", "",
       R"({"month":3,"notes":"","status":"closed","year":2024})"},
  };
  EXPECT_EQ(audit_rows(w), expected);
  // The journal lines carry the same values, in order.
  auto lines = audit_test::journal_lines(w.journal_dir());
  ASSERT_EQ(lines.size(), 3u);
  // The journal uses camelCase keys; the second line is the reopen.
  auto line = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(line["action"], "reopen");
  EXPECT_EQ(line["entityType"], "monthly_close");
  EXPECT_EQ(line["entityId"], 202403);
  EXPECT_EQ(line["summary"], "Month reopened: 2024-03");
  EXPECT_EQ(line["beforeJson"], "");
  EXPECT_EQ(line["afterJson"], expected[1].after_json);
  w.expect_journal_sound();

  // The viewer may read statuses; the list shows one row per month with its current status.
  auto statuses = list_monthly_close_statuses(w.viewer, w.state());
  ASSERT_TRUE(statuses) << statuses.error();
  EXPECT_EQ(list_json_text(*statuses), R"([{"year":2024,"month":3,"status":"closed"}])");
}

TEST(ClosePeriods, YearCloseReopenCloseThroughTwelveMonthCloses) {
  CloseWorld w;
  basics(w);
  // Months close from December down to January; the order does not matter to the year close.
  for (int m = 12; m >= 1; --m) ASSERT_EQ(close_m(w, 2023, m), "") << m;
  auto closed = close_year({2023, " Audited "}, w.treasurer, w.state());
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_EQ(closed->close_status, "closed");
  EXPECT_EQ(closed->close_notes, "Audited");
  EXPECT_TRUE(closed->unclosed_months.empty());
  // While the year is closed its months cannot change status.
  EXPECT_EQ(reopen_m(w, 2023, 5, "typo"),
            "This year is closed. Reopen the year before changing monthly close status.");

  auto reopened = reopen_year({2023, "Adjusting entry"}, w.treasurer, w.state());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->close_status, "reopened");
  EXPECT_EQ(reopened->close_notes, "Adjusting entry");
  EXPECT_EQ(reopened->closed_at, "");
  // Reopening the year leaves its months closed.
  EXPECT_TRUE(reopened->unclosed_months.empty());
  // Possible only after the year reopened; the annual summary then lists month 5 as unclosed.
  ASSERT_EQ(reopen_m(w, 2023, 5, "Adjusting entry"), "");
  auto listed = get_annual_summary({2023}, w.viewer, w.state());
  EXPECT_EQ(listed->unclosed_months, std::vector<std::int64_t>{5});
  ASSERT_EQ(close_m(w, 2023, 5), "");

  // Closes again over the same row and replaces its notes with "Final".
  auto again = close_year({2023, "Final"}, w.treasurer, w.state());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(w.count("SELECT COUNT(*) FROM annual_closes"), 1);
  EXPECT_EQ(w.text("SELECT notes FROM annual_closes"), "Final");

  std::vector<AuditText> year_rows;
  // Month changes are audited as well, so only the year's rows are kept.
  for (const AuditText& row : audit_rows(w)) {
    if (row.entity_type == "annual_close") year_rows.push_back(row);
  }
  const std::vector<AuditText> expected = {
      {"close", "annual_close", 2023, "Year closed: 2023", "",
       R"({"notes":"Audited","status":"closed","year":2023})"},
      {"reopen", "annual_close", 2023, "Year reopened: 2023", "",
       R"({"notes":"Adjusting entry","status":"reopened","year":2023})"},
      {"close", "annual_close", 2023, "Year closed: 2023", "",
       R"({"notes":"Final","status":"closed","year":2023})"},
  };
  EXPECT_EQ(year_rows, expected);
  // 12 month closes, 3 year changes, 1 month reopen and 1 month close.
  EXPECT_EQ(w.count("SELECT COUNT(*) FROM audit_logs"), 17);
  w.expect_journal_sound();
}

TEST(ClosePeriods, TheLockFollowsTheStoredStatus) {
  CloseWorld w;
  // Returns "" when the date may be edited, or the lock text otherwise.
  auto editable = [&](const std::string& date) {
    auto conn = w.state().db.lock();
    auto st = ensure_month_editable(**conn, date);
    return st ? std::string() : st.error();
  };
  const std::string month_locked =
      "This month is closed. Reopen the month before changing transactions.";
  const std::string year_locked =
      "This year is closed. Reopen the year before changing transactions.";
  ASSERT_EQ(close_m(w, 2024, 3), "");
  // Both ends of March are locked, while February 29 and April 1 are free.
  EXPECT_EQ(editable("2024-03-01"), month_locked);
  EXPECT_EQ(editable("2024-03-31"), month_locked);
  EXPECT_EQ(editable("2024-02-29"), "");
  EXPECT_EQ(editable("2024-04-01"), "");
  ASSERT_EQ(reopen_m(w, 2024, 3, "Late deposit"), "");
  EXPECT_EQ(editable("2024-03-15"), "");

  // Month 3 was reopened above and closes again along with the others.
  for (int m = 1; m <= 12; ++m) ASSERT_EQ(close_m(w, 2024, m), "") << m;
  ASSERT_EQ(close_y(w, 2024), "");
  // With the year and the month both closed, the year text answers.
  EXPECT_EQ(editable("2024-07-04"), year_locked);
  ASSERT_EQ(reopen_y(w, 2024, "Adjusting entry"), "");
  // The months stay closed after the year reopens.
  EXPECT_EQ(editable("2024-07-04"), month_locked);
  ASSERT_EQ(reopen_m(w, 2024, 7, "Adjusting entry"), "");
  EXPECT_EQ(editable("2024-07-04"), "");
}

TEST(ClosePeriods, ExtremeYearsAnswerATextOrAWellDefinedRow) {
  CloseWorld w;
  // Any year names a row; the largest ones cannot make a month's audit id
  // (year × 100 + month) or a date range and are refused with a text.
  for (std::int64_t year : {INT64_MAX, INT64_MIN, INT64_MAX / 100}) {
    SCOPED_TRACE(year);
    const std::string before = w.written_state();
    EXPECT_NE(close_m(w, year, 12), "");
    // A refusal for these years leaves the stored state unchanged.
    EXPECT_EQ(w.written_state(), before);
  }
  // A year past 9999 has no readable last day, so its month cannot close.
  EXPECT_NE(close_m(w, 10000, 1), "");
  // A year of its own is only a row: year 0 has no months closed.
  EXPECT_EQ(close_y(w, 0),
            "Cannot close year because these months are not closed: 01, 02, 03, 04, 05, 06, 07, "
            "08, 09, 10, 11, 12.");
}

}  // namespace

namespace {

TEST(ClosePeriods, AFailedAuditRowTakesThePeriodRowWithIt) {
  CloseWorld w;
  // The trigger aborts every audit insert, so each period change must fail with the trigger's
  // message.
  w.exec(
      "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_logs "
      "BEGIN SELECT RAISE(ABORT, 'audit row refused'); END;");
  const std::string before = w.written_state();
  EXPECT_EQ(close_m(w, 2024, 3), "audit row refused");
  // Inserted directly, so no audit row is needed to set up a closed April.
  w.exec("INSERT INTO monthly_closes (year, month, status) VALUES (2024, 4, 'closed')");
  const std::string with_april = w.written_state();
  EXPECT_EQ(reopen_m(w, 2024, 4, "typo"), "audit row refused");
  EXPECT_EQ(w.written_state(), with_april);
  // The failed reopen left April 'closed', so the row change rolled back with the refused audit
  // row.
  EXPECT_EQ(w.text("SELECT status FROM monthly_closes WHERE month = 4"), "closed");
  // Shows the April insert changes written_state, so the equal comparison above would have caught
  // a written row.
  EXPECT_NE(before, with_april);
  // No journal line is written when the audit row fails.
  EXPECT_TRUE(audit_test::journal_lines(w.journal_dir()).empty());
}

}  // namespace
