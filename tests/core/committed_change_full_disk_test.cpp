// A disk that fills up in the middle of a change. For each audited command,
// the headless host runs it with every write to a file failing from the N-th
// one on, for every N the command makes; then, with room again, a fresh host
// decides what was saved. A change that committed must have been answered as
// saved (its usual answer, or the answer that says the lists could not be
// reloaded); one that did not must have been refused. The user's retry after a
// refusal must then make exactly one change: one audit row and one journal
// line, and a journal whose chain is sound once the pending event is written.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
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
#ifdef PENNAROY_WRITE_FAULTS_SHIM
constexpr const char* kWriteFaultsLibrary = PENNAROY_WRITE_FAULTS_SHIM;
#else
constexpr const char* kWriteFaultsLibrary = nullptr;
#endif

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
          {"address", "1 Elm St"},
          {"city", "Salem"},
          {"state", "OR"},
          {"zipCode", "97301"},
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
// donation 1 in open batch 1 (March), a gift to the conference fund, and
// January 2024 open and empty.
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
  json missions = donation("2024-03-22", nullptr, 5000);
  missions["fund"] = "Missions";
  s.must("create_donation", missions);
  return s.token;
}

struct Case {
  const char* command;
  json input;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.command; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.command) + "_" + std::to_string(info.index);
}

// One command for each way a change commits and is answered: a list or a
// record reloaded after the savepoint, the remittance batch's transaction,
// the profile and the users. The updates, voids and reopens take the same
// path as the creates and closes here; every write of a command is a host
// start, so the table stays short.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"create_donation", donation("2024-03-21", nullptr, 700)},
      {"close_weekly_batch", {{"id", 1}, {"countedTotalCents", 2500}, {"notes", ""}}},
      // The remittance batches commit in a plain transaction of their own.
      {"create_conference_remittance_batch",
       {{"date", "2024-03-25"},
        {"account", "Checking"},
        {"recipient", "Conference"},
        {"reference", ""},
        {"notes", ""},
        {"lines", json::array({{{"fund", "Missions"}, {"amountCents", 100}, {"notes", ""}}})}}},
      {"close_month", {{"year", 2024}, {"month", 1}, {"notes", ""}}},
      {"update_church_profile",
       [] {
         json p = profile();
         p["city"] = "Keizer";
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

std::size_t audit_rows(const fs::path& data) {
  auto db = pennaroy::Db::open(data / "brackwold.sqlite3");
  if (!db) {
    ADD_FAILURE() << db.error();
    return 0;
  }
  return static_cast<std::size_t>(audit_test::count_rows(*db, "SELECT COUNT(*) FROM audit_logs"));
}

std::string sign_in(HeadlessProcess& host) {
  json login = host.call("login", {{"input", {{"username", "ruth"}, {"password", kPassword}}}});
  EXPECT_TRUE(login.contains("ok")) << login.dump();
  return login.value("ok", json::object()).value("sessionToken", std::string());
}

// A copy of the prepared church with the command run on it, writes failing
// from the `fail_from`-th on (counted from the command's start).
FaultedRun run_with_full_disk(const Case& c, const fs::path& church, const fs::path& home,
                              const fs::path& control, long fail_from) {
  FaultedRun run;
  fs::copy(church, home, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(control / "arm");
  fs::remove(control / "count");
  {
    ScopedEnv folder("PENNAROY_TEST_WRITE_FAULTS", control.string());
    ScopedEnv preload("LD_PRELOAD", kWriteFaultsLibrary);
    HeadlessProcess host(home);
    // Started: the test's own later children must not inherit the library.
    ::unsetenv("LD_PRELOAD");
    Session s{host, sign_in(host)};
    json log = host.call("list_audit_logs", {{"sessionToken", s.token}});
    run.audit_rows_before = log.value("ok", json::array()).size();
    std::ofstream(control / "arm") << fail_from << '\n';
    run.answer = s.call(c.command, c.input);
  }
  std::ifstream(control / "count") >> run.writes;
  return run;
}

TEST_P(CommittedChangeOnAFullDisk, ACommittedChangeIsAnsweredAsSavedAndARetryNeverDuplicates) {
  if (kWriteFaultsLibrary == nullptr) {
    GTEST_SKIP() << "the write-failing library cannot be preloaded beside AddressSanitizer, "
                    "which must come first and intercepts the same calls";
  }
  const Case& c = GetParam();
  TempDir scratch;
  const fs::path control = scratch.path() / "control";
  const fs::path church = scratch.path() / "church";
  fs::create_directories(control);
  {
    HeadlessProcess host(church);
    prepare_church(host);
  }

  // With room to spare: the usual answer, and how many writes the command makes.
  long writes = 0;
  {
    TempDir home;
    FaultedRun whole = run_with_full_disk(c, church, home.path(), control, 1L << 40);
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
    FaultedRun run = run_with_full_disk(c, church, home.path(), control, n);
    const bool answered_saved = run.answer.contains("ok");
    if (answered_saved && run.answer["ok"].is_object() &&
        run.answer["ok"].contains(kSavedNotRefreshedKey)) {
      ++saved_not_refreshed;
      EXPECT_FALSE(run.answer["ok"][kSavedNotRefreshedKey].get<std::string>().empty());
    }

    // Room again. What committed is what the database holds once no host
    // runs (a change cut short leaves a journal that this reading rolls back).
    const fs::path data = home.path() / "org.pennaroy.bookkeeping";
    const bool committed = audit_rows(data) == run.audit_rows_before + 1;
    EXPECT_TRUE(committed || audit_rows(data) == run.audit_rows_before);
    EXPECT_EQ(committed, answered_saved) << run.answer.dump();
    {
      // The next start writes what was left pending. The user saves again
      // only after a refusal: the saved answer emptied the form.
      HeadlessProcess host(home.path());
      EXPECT_EQ(host.call("is_configured"), json({{"ok", true}}));
      if (!answered_saved) {
        Session s{host, sign_in(host)};
        json retry = s.call(c.command, c.input);
        EXPECT_TRUE(retry.contains("ok")) << "retry: " << retry.dump();
      }
    }
    const std::size_t rows = audit_rows(data);
    EXPECT_EQ(rows, run.audit_rows_before + 1) << "the change was not made exactly once";
    const auto lines = audit_test::expect_sound_journal(data / ".audit-journal");
    EXPECT_EQ(lines.size(), rows) << "one journal line for each audit row";
    if (::testing::Test::HasFailure()) break;  // one N's story is enough to read
  }
  // How far the sweep went past the commit: answers saved but not refreshed.
  std::printf("%s: %ld writes, %d answered saved but not refreshed\n", c.command, writes,
              saved_not_refreshed);
}

INSTANTIATE_TEST_SUITE_P(AuditedCommands, CommittedChangeOnAFullDisk, ::testing::ValuesIn(cases()),
                         case_name);

}  // namespace
