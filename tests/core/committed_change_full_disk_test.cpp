// A disk that fills up in the middle of a change. For each audited command,
// the headless host runs it with every write to a file failing from the N-th
// one on, for every N the command makes. Then the disk has room again and the
// same session goes on, as a user's does: a retry after a refusal (the saved
// answer emptied the form, so only then) and two more changes. A fresh host
// without the failing library then decides what was saved: every change
// answered as saved (its usual answer, or the answer that says the lists could
// not be reloaded) is in the books exactly once, a refused one is not, there
// is one audit row for each saved change and one journal line for each audit
// row, and the journal's chain is sound.
#include <cstdint>
#include <cstdio>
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

json expense(std::int64_t cents) {
  return {{"date", "2024-03-05"}, {"payee", "Salem Power"},
          {"fund", "General"},    {"account", "Checking"},
          {"amountCents", cents}, {"category", "Utilities"},
          {"reference", ""},      {"notes", ""}};
}

json transfer(std::int64_t cents) {
  return {{"date", "2024-03-06"},    {"fromFund", "General"},
          {"toFund", "Building"},    {"fromAccount", "Checking"},
          {"toAccount", "Checking"}, {"amountCents", cents},
          {"reference", ""},         {"notes", ""}};
}

// The same input with the record's id in front, as the corrections take it.
json with_id(std::int64_t id, const json& fields) {
  json input = {{"id", id}};
  input.update(fields);
  return input;
}

// One church with something for every command of the table to change:
// donation 1 in open batch 1 (March), a gift to the conference fund, expense 1
// and transfer 1 from the General fund, and January 2024 open and empty.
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
  s.must("create_fund", {{"name", "Building"}, {"description", ""}});
  s.must("create_expense", expense(1200));
  s.must("create_internal_transfer", transfer(900));
  return s.token;
}

// A command with its input, and a query counting the rows that show it made
// (1 once it is).
struct Change {
  const char* command;
  json input;
  const char* made;
};

using Case = Change;

void PrintTo(const Case& c, std::ostream* out) { *out << c.command; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.command) + "_" + std::to_string(info.index);
}

// One command for each way a change commits and is answered: a list or a
// record reloaded after the savepoint, the remittance batch's transaction,
// the profile, the users, and the corrections of a gift, an expense and a
// transfer (an UPDATE that fails on the full disk made the clean-up's
// release fail too, which once left the transaction open behind the
// refusal). The voids and reopens take the same path as the updates and
// closes here; every write of a command is a host start, so the table stays
// short.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"create_donation", donation("2024-03-21", nullptr, 700),
       "SELECT COUNT(*) FROM donations WHERE amount_cents = 700"},
      {"close_weekly_batch",
       {{"id", 1}, {"countedTotalCents", 2500}, {"notes", ""}},
       "SELECT COUNT(*) FROM weekly_donation_batches WHERE id = 1 AND status = 'closed'"},
      // The remittance batches commit in a plain transaction of their own.
      {"create_conference_remittance_batch",
       {{"date", "2024-03-25"},
        {"account", "Checking"},
        {"recipient", "Conference"},
        {"reference", ""},
        {"notes", ""},
        {"lines", json::array({{{"fund", "Missions"}, {"amountCents", 100}, {"notes", ""}}})}},
       "SELECT COUNT(*) FROM conference_remittance_batches"},
      {"close_month",
       {{"year", 2024}, {"month", 1}, {"notes", ""}},
       "SELECT COUNT(*) FROM monthly_closes WHERE year = 2024 AND month = 1 "
       "AND status = 'closed'"},
      {"update_church_profile",
       [] {
         json p = profile();
         p["city"] = "Keizer";
         return p;
       }(),
       "SELECT COUNT(*) FROM church_profile WHERE city = 'Keizer'"},
      {"create_user",
       {{"fullName", "Bea Cruz"},
        {"username", "bea"},
        {"password", "first-pass"},
        {"role", "Treasurer"}},
       "SELECT COUNT(*) FROM users WHERE username = 'bea'"},
      {"update_donation", with_id(1, donation("2024-03-04", 1, 7777)),
       "SELECT COUNT(*) FROM donations WHERE id = 1 AND amount_cents = 7777"},
      {"update_expense", with_id(1, expense(1500)),
       "SELECT COUNT(*) FROM expenses WHERE id = 1 AND amount_cents = 1500"},
      {"update_internal_transfer", with_id(1, transfer(1000)),
       "SELECT COUNT(*) FROM internal_transfers WHERE id = 1 AND amount_cents = 1000"},
  };
  return all;
}

// What the user does next in the same session once the disk has room again.
const std::vector<Change>& later_changes() {
  static const std::vector<Change> all = {
      {"create_fund",
       {{"name", "LaterFund"}, {"description", ""}},
       "SELECT COUNT(*) FROM funds WHERE name = 'LaterFund'"},
      {"create_donation", donation("2024-03-28", nullptr, 5555),
       "SELECT COUNT(*) FROM donations WHERE amount_cents = 5555"},
  };
  return all;
}

class CommittedChangeOnAFullDisk : public ::testing::TestWithParam<Case> {};

struct Answered {
  const Change* change;
  json answer;
};

struct FaultedRun {
  json answer;
  // With room again, in the same session: the retry after a refusal, then the
  // later changes.
  std::vector<Answered> after;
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

std::int64_t count_in(const fs::path& data, const char* sql) {
  auto db = pennaroy::Db::open(data / "brackwold.sqlite3");
  if (!db) {
    ADD_FAILURE() << db.error();
    return -1;
  }
  return audit_test::count_rows(*db, sql);
}

// A copy of the prepared church with the command run on it, writes failing
// from the `fail_from`-th on (counted from the command's start). With
// `go_on`, the disk then has room again and the same session goes on.
FaultedRun run_with_full_disk(const Case& c, const fs::path& church, const fs::path& home,
                              const fs::path& control, long fail_from, bool go_on) {
  FaultedRun run;
  fs::copy(church, home, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const char* name : {"arm", "count", "room"}) fs::remove(control / name);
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
    if (go_on) {
      std::ofstream(control / "room").close();
      if (!run.answer.contains("ok")) run.after.push_back({&c, s.call(c.command, c.input)});
      for (const Change& later : later_changes()) {
        run.after.push_back({&later, s.call(later.command, later.input)});
      }
    }
  }
  std::ifstream(control / "count") >> run.writes;
  return run;
}

TEST_P(CommittedChangeOnAFullDisk, EveryChangeAnsweredAsSavedIsInTheBooksAfterARestart) {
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
    FaultedRun whole = run_with_full_disk(c, church, home.path(), control, 1L << 40, false);
    ASSERT_TRUE(whole.answer.contains("ok")) << whole.answer.dump();
    ASSERT_FALSE(whole.answer["ok"].is_object() &&
                 whole.answer["ok"].contains(kSavedNotRefreshedKey))
        << whole.answer.dump();
    writes = whole.writes;
  }
  ASSERT_GT(writes, 0) << "the library counted no write of " << c.command;

  int saved_not_refreshed = 0;
  int refused = 0;
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE(std::string(c.command) + " with writes failing from the " + std::to_string(n) +
                 "th of " + std::to_string(writes));
    TempDir home;
    FaultedRun run = run_with_full_disk(c, church, home.path(), control, n, true);
    const bool answered_saved = run.answer.contains("ok");
    if (!answered_saved) ++refused;
    if (answered_saved && run.answer["ok"].is_object() &&
        run.answer["ok"].contains(kSavedNotRefreshedKey)) {
      ++saved_not_refreshed;
      EXPECT_FALSE(run.answer["ok"][kSavedNotRefreshedKey].get<std::string>().empty());
    }

    // A restart without the failing library writes what was left pending
    // (and rolls back a change cut short).
    const fs::path data = home.path() / "org.pennaroy.bookkeeping";
    {
      HeadlessProcess host(home.path());
      EXPECT_EQ(host.call("is_configured"), json({{"ok", true}}));
    }

    std::size_t saved = answered_saved ? 1 : 0;
    bool command_saved = answered_saved;
    for (const Answered& a : run.after) {
      const bool ok = a.answer.contains("ok");
      // With room again nothing stands in the way of a change.
      EXPECT_TRUE(ok) << "with room again, " << a.change->command << ": " << a.answer.dump();
      if (a.change != &c) {
        EXPECT_EQ(count_in(data, a.change->made), ok ? 1 : 0)
            << a.change->command << " answered " << a.answer.dump();
      }
      command_saved = command_saved || ok;
      saved += ok ? 1 : 0;
    }
    EXPECT_EQ(count_in(data, c.made), command_saved ? 1 : 0)
        << c.command << " answered " << run.answer.dump();
    const std::size_t rows = audit_rows(data);
    EXPECT_EQ(rows, run.audit_rows_before + saved) << "one audit row for each change saved";
    const auto lines = audit_test::expect_sound_journal(data / ".audit-journal");
    EXPECT_EQ(lines.size(), rows) << "one journal line for each audit row";
    if (::testing::Test::HasFailure()) break;  // one N's story is enough to read
  }
  // How far the sweep went past the commit: answers saved but not refreshed.
  std::printf("%s: %ld writes, %d refused, %d answered saved but not refreshed\n", c.command,
              writes, refused, saved_not_refreshed);
}

INSTANTIATE_TEST_SUITE_P(AuditedCommands, CommittedChangeOnAFullDisk, ::testing::ValuesIn(cases()),
                         case_name);

}  // namespace
