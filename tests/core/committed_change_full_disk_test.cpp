// A disk that fills up in the middle of a change. For each audited command,
// the headless host runs it with every write to a file failing from the N-th
// one on, for every N the command makes; then, with room again, a fresh host
// decides what was saved. A change that committed must have been answered as
// saved (its usual answer, or the answer that says the lists could not be
// reloaded); one that did not must have been refused. The user's retry after a
// refusal must then make exactly one change: one audit row and one journal
// line, and a journal that verifies once the pending event is written.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audit_test_support.h"
#include "headless_process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pennaroy::testing::HeadlessProcess;
using pennaroy::testing::TempDir;

constexpr const char* kSavedNotRefreshedKey = "savedButNotRefreshed";
constexpr const char* kPassword = "s3cret-pass";

// Sets an environment variable for the hosts started while it lives; the test
// process itself is not changed by LD_PRELOAD once running.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

struct Session {
  HeadlessProcess& host;
  std::string token;
  json call(const std::string& cmd, const json& input) {
    return host.call(cmd, {{"input", input}, {"sessionToken", token}});
  }
  void must(const std::string& cmd, const json& input) {
    json answer = call(cmd, input);
    ASSERT_TRUE(answer.contains("ok")) << cmd << ": " << answer.dump();
  }
};

json profile() {
  return {{"churchName", "Brackwold Chapel"},
          {"address", ""},
          {"city", ""},
          {"state", ""},
          {"zipCode", ""},
          {"phone", ""},
          {"email", ""},
          {"defaultLanguage", "English"},
          {"dateFormat", "Auto"},
          {"logoPath", ""}};
}

json donation(const char* date, json batch, std::int64_t cents) {
  return {{"date", date},      {"donorId", 1},          {"weeklyBatchId", batch},
          {"fund", "General"}, {"account", "Checking"}, {"amountCents", cents},
          {"reference", ""}};
}

json batch(const char* title, const char* start, const char* end) {
  return {{"title", title},
          {"weekStartDate", start},
          {"weekEndDate", end},
          {"depositDate", start},
          {"notes", ""}};
}

// One church with something for every command of the table to change:
// donation 1 in open batch 1 (March), donation 2 outside any batch, a gift to
// the conference fund (donation 3), batch 2
// (February) closed, December 2023 closed, January 2024 open and empty.
std::string prepare_church(HeadlessProcess& host) {
  json terms = host.call(
      "accept_legal_terms",
      {{"input", {{"termsVersion", "2026-05-22.1"}, {"language", "English"}, {"accepted", true}}}});
  EXPECT_TRUE(terms.contains("ok")) << terms.dump();
  json setup = profile();
  setup.update({{"fullName", "Ruth Admin"}, {"username", "ruth"}, {"password", kPassword}});
  json snapshot = host.call("create_initial_setup", {{"input", setup}});
  EXPECT_TRUE(snapshot.contains("ok")) << snapshot.dump();
  Session s{host, snapshot["ok"].value("sessionToken", std::string())};
  s.must("create_fund", {{"name", "General"}, {"description", ""}});
  s.must("create_fund", {{"name", "Missions"}, {"description", ""}, {"fundScope", "conference"}});
  s.must("create_account", {{"name", "Checking"},
                            {"accountType", "Checking"},
                            {"openingBalanceCents", 100000},
                            {"description", ""}});
  s.must("create_donor",
         {{"name", "Rosa"}, {"email", ""}, {"phone", ""}, {"preferredLanguage", "English"}});
  s.must("create_weekly_batch", batch("Week of March 3", "2024-03-03", "2024-03-09"));
  s.must("create_donation", donation("2024-03-04", 1, 2500));
  s.must("create_donation", donation("2024-03-20", nullptr, 999));
  json missions = donation("2024-03-22", nullptr, 5000);
  missions["fund"] = "Missions";
  s.must("create_donation", missions);
  s.must("create_weekly_batch", batch("Week of February 4", "2024-02-04", "2024-02-10"));
  s.must("close_weekly_batch", {{"id", 2}, {"countedTotalCents", 0}, {"notes", ""}});
  s.must("close_month", {{"year", 2023}, {"month", 12}, {"notes", ""}});
  return s.token;
}

struct Case {
  const char* command;
  json input;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.command) + "_" + std::to_string(info.index);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"create_donation", donation("2024-03-21", nullptr, 700)},
      {"update_donation",
       [] {
         json d = donation("2024-03-20", nullptr, 1000);
         d["id"] = 2;
         return d;
       }()},
      {"void_donation", {{"id", 2}, {"reason", "Entered twice"}}},
      {"create_donor",
       {{"name", "Ben"}, {"email", ""}, {"phone", ""}, {"preferredLanguage", "English"}}},
      {"create_weekly_batch", batch("Week of March 10", "2024-03-10", "2024-03-16")},
      {"close_weekly_batch", {{"id", 1}, {"countedTotalCents", 2500}, {"notes", ""}}},
      {"reopen_weekly_batch", {{"id", 2}, {"reason", "Late envelope"}}},
      {"create_expense",
       {{"date", "2024-03-05"},
        {"payee", "Power"},
        {"fund", "General"},
        {"account", "Checking"},
        {"amountCents", 500},
        {"category", ""},
        {"reference", ""},
        {"notes", ""}}},
      // The remittance batches commit in a plain transaction of their own.
      {"create_conference_remittance_batch",
       {{"date", "2024-03-25"},
        {"account", "Checking"},
        {"recipient", "Conference"},
        {"reference", ""},
        {"notes", ""},
        {"lines", json::array({{{"fund", "Missions"}, {"amountCents", 100}, {"notes", ""}}})}}},
      {"close_month", {{"year", 2024}, {"month", 1}, {"notes", ""}}},
      {"reopen_month", {{"year", 2023}, {"month", 12}, {"notes", "Late gift"}}},
      {"create_fund", {{"name", "Building"}, {"description", ""}}},
      {"update_church_profile",
       [] {
         json p = profile();
         p["city"] = "Salem";
         return p;
       }()},
      {"create_user",
       {{"fullName", "Bea Cruz"},
        {"username", "bea"},
        {"password", "first-pass"},
        {"role", "Treasurer"}}},
  };
  return all;
}

class CommittedChangeOnAFullDisk : public ::testing::TestWithParam<Case> {};

struct FaultedRun {
  json answer;
  std::size_t audit_rows_before = 0;
  long writes = 0;
};

// The church prepared and the command run with writes failing from the
// `fail_from`-th on (counted from the command's start).
FaultedRun run_with_full_disk(const fs::path& home, const fs::path& control, long fail_from) {
  FaultedRun run;
  fs::remove(control / "arm");
  fs::remove(control / "count");
  {
    ScopedEnv folder("PENNAROY_TEST_WRITE_FAULTS", control.string());
    ScopedEnv preload("LD_PRELOAD", PENNAROY_WRITE_FAULTS_SHIM);
    HeadlessProcess host(home);
    // Started: the test's own later children must not inherit the shim.
    ::unsetenv("LD_PRELOAD");
    std::string token = prepare_church(host);
    json log = host.call("list_audit_logs", {{"sessionToken", token}});
    run.audit_rows_before = log.value("ok", json::array()).size();
    std::ofstream(control / "arm") << fail_from << '\n';
    run.answer = Session{host, token}.call(GetParam().command, GetParam().input);
  }
  std::ifstream(control / "count") >> run.writes;
  return run;
}

TEST_P(CommittedChangeOnAFullDisk, ACommittedChangeIsAnsweredAsSavedAndARetryNeverDuplicates) {
#ifndef PENNAROY_WRITE_FAULTS_SHIM
  GTEST_SKIP() << "the write-failing library cannot be preloaded beside AddressSanitizer, "
                  "which must come first and intercepts the same calls";
#else
  const Case& c = GetParam();
  TempDir scratch;
  const fs::path control = scratch.path() / "control";
  fs::create_directories(control);

  // With room to spare: the usual answer, and how many writes the command makes.
  long writes = 0;
  {
    TempDir home;
    FaultedRun whole = run_with_full_disk(home.path(), control, 1L << 40);
    ASSERT_TRUE(whole.answer.contains("ok")) << whole.answer.dump();
    ASSERT_FALSE(whole.answer["ok"].is_object() &&
                 whole.answer["ok"].contains(kSavedNotRefreshedKey))
        << whole.answer.dump();
    writes = whole.writes;
  }
  ASSERT_GT(writes, 0) << "the library counted no write of " << c.command;

  int saved_not_refreshed = 0;
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE(std::string(c.command) + " with writes failing from the " + std::to_string(n) +
                 "th of " + std::to_string(writes));
    TempDir home;
    FaultedRun run = run_with_full_disk(home.path(), control, n);
    const bool answered_saved = run.answer.contains("ok");
    if (answered_saved && run.answer["ok"].is_object() &&
        run.answer["ok"].contains(kSavedNotRefreshedKey)) {
      ++saved_not_refreshed;
      EXPECT_FALSE(run.answer["ok"][kSavedNotRefreshedKey].get<std::string>().empty());
    }

    // Room again: the next start writes what was left pending.
    std::size_t rows = 0;
    {
      HeadlessProcess host(home.path());
      json login = host.call("login", {{"input", {{"username", "ruth"}, {"password", kPassword}}}});
      ASSERT_TRUE(login.contains("ok")) << login.dump();
      Session s{host, login["ok"]["sessionToken"]};
      const std::size_t rows_after =
          host.call("list_audit_logs", {{"sessionToken", s.token}})["ok"].size();
      const bool committed = rows_after == run.audit_rows_before + 1;
      EXPECT_TRUE(committed || rows_after == run.audit_rows_before) << rows_after;
      EXPECT_EQ(committed, answered_saved) << run.answer.dump();

      // The user saves again only after a refusal; the saved answer emptied the form.
      if (!answered_saved) {
        json retry = s.call(c.command, c.input);
        EXPECT_TRUE(retry.contains("ok")) << "retry: " << retry.dump();
      }
      rows = host.call("list_audit_logs", {{"sessionToken", s.token}})["ok"].size();
      EXPECT_EQ(rows, run.audit_rows_before + 1) << "the change was not made exactly once";
      json check = host.call("verify_audit_journal_integrity", {{"sessionToken", s.token}})["ok"];
      EXPECT_EQ(check["isValid"], true) << check.dump();
      EXPECT_EQ(check["totalEntries"], rows) << check.dump();
    }
    const auto lines = audit_test::expect_sound_journal(home.path() / "org.pennaroy.bookkeeping" /
                                                        ".audit-journal");
    EXPECT_EQ(lines.size(), rows);
    if (::testing::Test::HasFailure()) break;  // one N's story is enough to read
  }
  // The sweep went past the commit into the reload that a full disk breaks.
  std::printf("%s: %ld writes, %d answered saved but not refreshed\n", c.command, writes,
              saved_not_refreshed);
#endif
}

INSTANTIATE_TEST_SUITE_P(AuditedCommands, CommittedChangeOnAFullDisk, ::testing::ValuesIn(cases()),
                         case_name);

}  // namespace
