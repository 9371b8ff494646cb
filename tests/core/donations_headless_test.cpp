// A week's donations as a treasurer runs them through pennaroy-headless:
// donors, a batch, donations into it, a counted close that differs, a
// refused late donation, a reopen and a second close; the journal verifies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "access_test_support.h"
#include "headless_process.h"

using namespace pennaroy::testing;
using nlohmann::json;

namespace {

// Linear search of a batch list by id. On a miss it records a non-fatal failure showing the
// searched list and returns nullptr.
const json* batch_in(const json& list, std::int64_t id) {
  for (const auto& b : list) {
    if (b["id"] == id) return &b;
  }
  ADD_FAILURE() << "batch " << id << " not in " << list.dump();
  return nullptr;
}

TEST(DonationsHeadless, AWeekOfDonationsFromBatchToCountedCloseAndReopen) {
  // A fresh temporary home, so the process starts with no church, user or ledger.
  TempDir home;
  HeadlessProcess host(home.path());
  // The terms are accepted before setup, in the same process that later runs every command.
  ASSERT_EQ(host.call("accept_legal_terms", {{"input",
                                              {{"termsVersion", pennaroy::LEGAL_TERMS_VERSION},
                                               {"language", "English"},
                                               {"accepted", true}}}}),
            json({{"ok", true}}));
  json setup = host.call("create_initial_setup", {{"input",
                                                   {{"churchName", "Brackwold Chapel"},
                                                    {"address", ""},
                                                    {"city", ""},
                                                    {"state", ""},
                                                    {"zipCode", ""},
                                                    {"phone", ""},
                                                    {"email", ""},
                                                    {"defaultLanguage", "English"},
                                                    {"dateFormat", "Auto"},
                                                    {"logoPath", ""},
                                                    {"fullName", "Ana Ruiz"},
                                                    {"username", "ana"},
                                                    {"password", "admin-pass-1"}}}});
  ASSERT_TRUE(setup.contains("ok")) << setup.dump();
  // Setup signs the new admin in; this token authorizes every later command.
  const std::string token = setup["ok"]["sessionToken"];
  // Wraps each command's input in the envelope together with the session token.
  auto call = [&](const std::string& cmd, const json& input) {
    return host.call(cmd, {{"input", input}, {"sessionToken", token}});
  };

  ASSERT_TRUE(call("create_fund", {{"name", "Tithe"}, {"description", ""}}).contains("ok"));
  ASSERT_TRUE(call("create_account", {{"name", "Main Checking"},
                                      {"accountType", "Checking"},
                                      {"openingBalanceCents", 0},
                                      {"description", ""}})
                  .contains("ok"));

  // An input record without `phone` never reaches the command.
  EXPECT_EQ(err(call("create_donor", {{"name", "Ben"}, {"email", ""}, {"preferredLanguage", ""}})),
            "invalid args `input` for command `create_donor`: missing field `phone` "
            "(struct NewDonorInput)");
  // The name arrives trimmed, and the unknown field "extra" is accepted and ignored. A new donor
  // starts at a zero year total with status Active.
  json donors = ok(call("create_donor", {{"name", " Ben Cole "},
                                         {"email", "ben@example.org"},
                                         {"phone", ""},
                                         {"preferredLanguage", "English"},
                                         {"extra", true}}));
  ASSERT_EQ(donors.size(), 1u);
  EXPECT_EQ(donors[0], json({{"id", 1},
                             {"name", "Ben Cole"},
                             {"email", "ben@example.org"},
                             {"phone", ""},
                             {"preferredLanguage", "English"},
                             {"yearTotalCents", 0},
                             {"status", "Active"}}));

  json batches = ok(call("create_weekly_batch", {{"title", "Week of March 3"},
                                                 {"weekStartDate", "2024-03-03"},
                                                 {"weekEndDate", "2024-03-09"},
                                                 {"depositDate", "2024-03-04"},
                                                 {"notes", ""}}));
  ASSERT_EQ(batches.size(), 1u);
  // Later calls use the id that the server assigned, not an assumed 1.
  const std::int64_t batch = batches[0]["id"];

  // Two gifts into the batch (the second in the array form of the record),
  // one outside any batch.
  json lists = ok(call("create_donation", {{"date", "2024-03-03"},
                                           {"donorId", 1},
                                           {"weeklyBatchId", batch},
                                           {"fund", "Tithe"},
                                           {"account", "Main Checking"},
                                           {"amountCents", 2500},
                                           {"reference", "CHK 1"}}));
  ASSERT_TRUE(lists.is_array() && lists.size() == 3) << lists.dump();
  // The array form gives the fields by position: date, donorId, weeklyBatchId, fund, account,
  // amountCents, reference.
  lists = ok(call("create_donation",
                  json::array({"2024-03-04", 1, batch, "Tithe", "Main Checking", 1500, ""})));
  lists = ok(call("create_donation", {{"date", "2024-03-05"},
                                      {"donorId", 1},
                                      {"fund", "Tithe"},
                                      {"account", "Main Checking"},
                                      {"amountCents", 999},
                                      {"reference", ""}}));
  // The answer is [donors, donations, batches]. Ben's year total is 2500 + 1500 + 999 = 4999.
  EXPECT_EQ(lists[0][0]["yearTotalCents"], 4999);
  EXPECT_EQ(lists[1].size(), 3u);
  // The first donation listed is the unbatched 999 one.
  EXPECT_EQ(lists[1][0]["weeklyBatchId"], nullptr);
  // The batch totals only its own two gifts, 2500 + 1500; the unbatched 999 is left out.
  EXPECT_EQ((*batch_in(lists[2], batch))["totalCents"], 4000);

  // Counted 3900 against 4000: a note is demanded, then the difference kept.
  json close = {{"id", batch}, {"countedTotalCents", 3900}, {"notes", "  "}};
  // A note of spaces only counts as missing when the counts differ.
  EXPECT_EQ(err(call("close_weekly_batch", close)),
            "A closing note is required when counted total does not match registered total.");
  close["notes"] = "One dollar short";
  batches = ok(call("close_weekly_batch", close));
  const json* b = batch_in(batches, batch);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ((*b)["status"], "closed");
  EXPECT_EQ((*b)["countedTotalCents"], 3900);
  // Difference is counted minus registered: 3900 - 4000 = -100.
  EXPECT_EQ((*b)["differenceCents"], -100);
  EXPECT_EQ((*b)["closeNotes"], "One dollar short");

  // The closed batch refuses a new donation into it.
  EXPECT_EQ(err(call("create_donation", {{"date", "2024-03-06"},
                                         {"donorId", 1},
                                         {"weeklyBatchId", batch},
                                         {"fund", "Tithe"},
                                         {"account", "Main Checking"},
                                         {"amountCents", 100},
                                         {"reference", "late"}})),
            "This weekly batch is closed. Reopen it before making donation changes.");

  EXPECT_EQ(err(call("reopen_weekly_batch", {{"id", batch}, {"reason", " "}})),
            "A reason is required to reopen a weekly batch.");
  batches = ok(call("reopen_weekly_batch", {{"id", batch}, {"reason", "Found the dollar"}}));
  EXPECT_EQ((*batch_in(batches, batch))["status"], "open");
  // Reopening clears closedAt to an empty string rather than null.
  EXPECT_EQ((*batch_in(batches, batch))["closedAt"], "");
  lists = ok(call("create_donation", {{"date", "2024-03-06"},
                                      {"donorId", 1},
                                      {"weeklyBatchId", batch},
                                      {"fund", "Tithe"},
                                      {"account", "Main Checking"},
                                      {"amountCents", 100},
                                      {"reference", "late"}}));
  // With the late 100 the batch registers 4100. The count matches, so the difference is 0 and an
  // empty note is accepted.
  batches =
      ok(call("close_weekly_batch", {{"id", batch}, {"countedTotalCents", 4100}, {"notes", ""}}));
  b = batch_in(batches, batch);
  EXPECT_EQ((*b)["status"], "closed");
  EXPECT_EQ((*b)["differenceCents"], 0);
  EXPECT_EQ((*b)["closeNotes"], "");

  // Every change left one audit row and one journal line, and they verify.
  json log = ok(host.call("list_audit_logs", {{"sessionToken", token}}));
  // Only donor, batch and donation rows are counted, so setup, fund and account rows don't affect
  // the total.
  std::size_t donation_rows = 0;
  for (const auto& row : log) {
    if (row["entityType"] == "donation" || row["entityType"] == "weekly_batch" ||
        row["entityType"] == "donor") {
      ++donation_rows;
    }
  }
  // The donor, the batch, four donations, close, reopen, close; no refusal.
  EXPECT_EQ(donation_rows, 9u);
  json check = ok(host.call("verify_audit_journal_integrity", {{"sessionToken", token}}));
  EXPECT_EQ(check["isValid"], true) << check.dump();
  // The journal has as many entries as the audit log has rows, including setup, fund and account
  // rows.
  EXPECT_EQ(check["totalEntries"], log.size());
}

}  // namespace
