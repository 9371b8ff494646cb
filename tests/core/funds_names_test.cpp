// Scope and type words, the case-insensitive name rule and the exact-name
// lookups of active funds and accounts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "access_test_support.h"
#include "funds/names.h"

using namespace pennaroy;
using namespace pennaroy::testing;

namespace {

// Only the exact lowercase words "custom" and "conference" keep their value after trimming, which
// also removes tabs and ideographic or non-breaking spaces. Any other word, including another
// letter case, becomes "local". Account types behave alike, with "Checking" as the fallback.
TEST(FundNames, ScopeAndTypeWordsAreExactAfterTrimming) {
  const std::vector<std::pair<std::string, std::string>> scopes = {
      {" custom ", "custom"},
      {"conference", "conference"},
      {"\u3000conference\t", "conference"},
      {"Custom", "local"},
      {"", "local"},
      {"CONFERENCE", "local"},
      {"local", "local"},
      {"con ference", "local"},
  };
  // The input is streamed on failure so the failing pair can be named.
  for (const auto& [in, out] : scopes) EXPECT_EQ(normalize_fund_scope(in), out) << in;

  const std::vector<std::pair<std::string, std::string>> types = {
      {" Savings", "Savings"}, {"External", "External"},  {"Cash\u00a0", "Cash"},
      {"Other", "Other"},      {"Checking", "Checking"},  {"cash", "Checking"},
      {"savings", "Checking"}, {"Brokerage", "Checking"}, {"", "Checking"},
  };
  for (const auto& [in, out] : types) EXPECT_EQ(normalize_account_type(in), out) << in;
}

// NameRules adds funds and accounts to the fixture's database; ids follow insertion order, so Old
// Roof is fund 3.
class NameRules : public AccessFixture {
 protected:
  void SetUp() override {
    AccessFixture::SetUp();
    // 1 General (local), 2 Missions (conference), 3 Old Roof (archived),
    // 4 Caf\u00e9 (non-ASCII letter); accounts 1 Checking, 2 Petty Cash (archived).
    exec(
        "INSERT INTO funds (name, fund_scope, is_active) VALUES ('General', 'local', 1), "
        "('Missions', 'conference', 1), ('Old Roof', 'local', 0), ('Caf\u00e9', 'local', 1);"
        "INSERT INTO accounts (name, is_active) VALUES ('Checking', 1), ('Petty Cash', 0);");
  }

  // answer locks the shared database, runs f on it and turns its result into "ok" or the error
  // text, so every check compares a single string.
  template <class F>
  std::string answer(F&& f) {
    // The lock is held while f runs and released when db leaves scope.
    auto db = state().db.lock();
    EXPECT_TRUE(db);
    auto r = f(**db);
    // f must answer an expected-like value: testable as bool and holding error() on failure.
    return r ? "ok" : r.error();
  }
};

TEST_F(NameRules, UniquenessFoldsAsciiCaseOnlyAndCountsArchivedRows) {
  // leave_out is the id of a row to skip, such as the record being renamed; nullopt checks every
  // row.
  auto fund = [&](std::string name, std::optional<std::int64_t> leave_out) {
    return answer([&](Db& db) { return ensure_unique_fund_name(db, name, leave_out); });
  };
  auto account = [&](std::string name, std::optional<std::int64_t> leave_out) {
    return answer([&](Db& db) { return ensure_unique_account_name(db, name, leave_out); });
  };
  const std::string taken = "Another fund already uses this name.";
  EXPECT_EQ(fund("Building", std::nullopt), "ok");
  EXPECT_EQ(fund("general", std::nullopt), taken);
  EXPECT_EQ(fund("  GENERAL\t", std::nullopt), taken);  // trimmed before comparing
  EXPECT_EQ(fund("old roof", std::nullopt), taken);     // archived rows count
  // Leaving out id 3 lets Old Roof keep its own name.
  EXPECT_EQ(fund("old roof", 3), "ok");                 // its own row is left out
  EXPECT_EQ(fund("GENERAL", 1), "ok");
  // Leaving out row 2 does not help, since row 1 still holds General.
  EXPECT_EQ(fund("GENERAL", 2), taken);
  EXPECT_EQ(fund("caf\u00e9", std::nullopt), taken);  // ASCII letters fold
  EXPECT_EQ(fund("Caf\u00c9", std::nullopt), "ok");   // a non-ASCII letter does not
  EXPECT_EQ(account("petty cash", std::nullopt), "Another account already uses this name.");
  EXPECT_EQ(account("Savings", std::nullopt), "ok");
  EXPECT_EQ(account("CHECKING", 1), "ok");

  // A failed count answers the database's own text, not the name message.
  exec("ALTER TABLE funds RENAME TO funds_gone");
  // Renaming the table makes the count query fail, and the database's message comes back unchanged
  // as the error.
  EXPECT_EQ(fund("General", std::nullopt), "no such table: funds");
}

TEST_F(NameRules, LookupsFindActiveRecordsByExactTrimmedName) {
  auto fund = [&](const std::string& name) -> std::string {
    auto db = state().db.lock();
    // ref carries the matching row's id, name and fund_scope.
    auto ref = active_fund_ref_by_name(**db, name);
    if (!ref) return ref.error();
    return std::to_string(ref->id) + " " + ref->name + " " + ref->fund_scope;
  };
  auto conference = [&](const std::string& name) -> std::string {
    auto db = state().db.lock();
    auto ref = active_conference_fund_ref_by_name(**db, name);
    return ref ? std::to_string(ref->id) + " " + ref->name : ref.error();
  };
  auto account = [&](const std::string& name) -> std::string {
    auto db = state().db.lock();
    auto ref = active_account_ref_by_name(**db, name);
    return ref ? std::to_string(ref->id) + " " + ref->name : ref.error();
  };
  const std::string no_fund = "Fund was not found or is inactive.";
  // Lookups trim spaces, including non-breaking ones, but compare case exactly, so "general" finds
  // nothing here though the uniqueness check folds it.
  EXPECT_EQ(fund(" General\u00a0"), "1 General local");
  EXPECT_EQ(fund("general"), no_fund);
  EXPECT_EQ(fund("Old Roof"), no_fund);
  EXPECT_EQ(fund(" \t "), no_fund);
  EXPECT_EQ(conference("Missions "), "2 Missions");
  // An active fund that exists but has local scope gets its own message, apart from not found.
  EXPECT_EQ(conference("General"), "The selected fund is not an active conference fund.");
  EXPECT_EQ(conference("Nowhere"), no_fund);
  EXPECT_EQ(account("Checking"), "1 Checking");
  EXPECT_EQ(account("Petty Cash"), "Account was not found or is inactive.");

  // A database failure is answered like a missing record.
  exec("ALTER TABLE funds RENAME TO funds_gone");
  // Unlike the uniqueness check, a failed query here answers the not-found message instead of the
  // database text.
  EXPECT_EQ(fund("General"), no_fund);
  EXPECT_EQ(conference("Missions"), no_fund);
}

}  // namespace
