// The subsystem registry: a subsystem of the tests' own ("test_vows", not the
// README's example, so a subsystem added to the program that way meets no
// clash here) joins the program through one registration function, as a new
// folder would through its line in the subsystem list, and brings its
// command, its table with a migration, and its list in the sign-in answer
// after the fixed ones.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "added_subsystems.h"
#include "admin/snapshot.h"
#include "admin_test_support.h"
#include "host/dispatch.h"
#include "store/registry.h"
#include "store/rows.h"
#include "store/schema.h"

namespace pennaroy::testing {
namespace {

// Tests that call sign-in or the schema directly, without the host's start-up,
// get the program's registered tables and lists as the program does.
class InstallProgramRegistry : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(build_command_table()); }
};
const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallProgramRegistry);

constexpr std::string_view kCreateTestVows =
    "CREATE TABLE IF NOT EXISTS test_vows (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "donor_name TEXT NOT NULL, amount_cents INTEGER NOT NULL)";

// An older layout of the table lacked the note; the migration adds it.
Status migrate_test_vows(Db& db) {
  return ensure_column_exists(db, "test_vows", "note",
                              "ALTER TABLE test_vows ADD COLUMN note TEXT NOT NULL DEFAULT ''");
}

Status write_test_vows_json(Db& db, JsonWriter& w) {
  PR_ASSIGN(Stmt stmt,
            db.prepare("SELECT donor_name, amount_cents, note FROM test_vows ORDER BY id"));
  w.begin_array();
  for (;;) {
    PR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    PR_ASSIGN(std::string donor, stmt.col_text(0));
    PR_ASSIGN(std::int64_t cents, stmt.col_i64(1));
    PR_ASSIGN(std::string note, stmt.col_text(2));
    w.begin_object().member("donor", donor).member("amountCents", cents).member("note", note);
    w.end_object();
  }
  w.end_array();
  return {};
}

void register_test_vows(SubsystemRegistry& registry) {
  registry.commands.add("count_test_vows",
                        [](const Args&, CommandContext&) { return CommandAnswer::value("0"); });
  registry.add_tables({"test_vows", {"test_vows"}, kCreateTestVows, migrate_test_vows});
  registry.add_snapshot_list("testVows", write_test_vows_json);
}

void register_a_second_donor_list(SubsystemRegistry& registry) {
  registry.add_snapshot_list("donors", write_test_vows_json);
}

class SubsystemRegistryTest : public AdminFixture {
 protected:
  void TearDown() override {
    install_registered_parts(build_registry().parts);
    AdminFixture::TearDown();
  }
};

std::vector<std::string> table_names(Db& db) {
  std::vector<std::string> names;
  auto stmt = db.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
      "ORDER BY rowid");
  EXPECT_TRUE(stmt);
  while (*stmt->step()) names.push_back(*stmt->col_text(0));
  return names;
}

TEST_F(SubsystemRegistryTest, ANewSubsystemBringsItsCommandTableAndSignInListAfterTheFixedOnes) {
  constexpr RegisterSubsystem kExtra[] = {register_test_vows};
  ProgramRegistry program = build_registry(kExtra);
  EXPECT_EQ(program.commands.size(), command_table().size() + 1);
  EXPECT_NE(program.commands.find("count_test_vows"), nullptr);
  install_registered_parts(std::move(program.parts));

  auto conn = state().db.lock();
  ASSERT_TRUE(conn);
  Db& db = **conn;
  // The church was opened before the subsystem existed: an older layout of
  // its table is there, and the next open creates nothing twice but migrates it.
  ASSERT_TRUE(
      db.exec("CREATE TABLE test_vows (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "donor_name TEXT NOT NULL, amount_cents INTEGER NOT NULL)"));
  ASSERT_TRUE(db.exec("INSERT INTO test_vows (donor_name, amount_cents) VALUES ('Ana', 120000)"));
  ASSERT_TRUE(init_database(db));
  ASSERT_TRUE(init_database(db));

  const auto names = program_table_names();
  std::vector<std::string> expected(names.begin(), names.end());
  EXPECT_EQ(expected.back(), "test_vows");
  EXPECT_EQ(expected.size(), 20u + added_table_names().size());
  EXPECT_EQ(table_names(db), expected);

  auto text = snapshot_json_text(db, "admin", "token-1");
  ASSERT_TRUE(text) << text.error();
  auto answer = nlohmann::ordered_json::parse(*text);
  std::vector<std::string> keys;
  for (const auto& item : answer.items()) keys.push_back(item.key());
  std::vector<std::string> expected_keys{"churchProfile",
                                         "user",
                                         "sessionToken",
                                         "recoveryKey",
                                         "donors",
                                         "donations",
                                         "expenses",
                                         "internalTransfers",
                                         "conferenceRemittances",
                                         "conferenceRemittanceBatches",
                                         "funds",
                                         "accounts",
                                         "weeklyBatches",
                                         "departments"};
  for (const std::string& key : added_list_keys()) expected_keys.push_back(key);
  expected_keys.push_back("testVows");
  EXPECT_EQ(keys, expected_keys);
  EXPECT_EQ(answer.at("testVows").dump(), R"([{"donor":"Ana","amountCents":120000,"note":""}])");
}

TEST_F(SubsystemRegistryTest, TheProgramAloneKeepsItsNineteenTablesAndTenLists) {
  // Subsystems added to the list since bring theirs after these.
  auto program = build_registry();
  EXPECT_EQ(program.parts.tables.size(), added_subsystems().tables.size());
  std::vector<std::string> keys;
  for (const auto& list : program.parts.lists) keys.emplace_back(list.key);
  std::vector<std::string> expected_keys{"donors",
                                         "donations",
                                         "expenses",
                                         "internalTransfers",
                                         "conferenceRemittances",
                                         "conferenceRemittanceBatches",
                                         "funds",
                                         "accounts",
                                         "weeklyBatches",
                                         "departments"};
  for (const std::string& key : added_list_keys()) expected_keys.push_back(key);
  EXPECT_EQ(keys, expected_keys);
  EXPECT_EQ(program_table_names().size(), 19u + added_table_names().size());
}

TEST(SubsystemRegistryErrors, AListTakenTwiceStopsTheProgramAtStartUp) {
  constexpr RegisterSubsystem kExtra[] = {register_a_second_donor_list};
  try {
    build_registry(kExtra);
    FAIL() << "a second donors list was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "sign-in list registered twice: donors");
  }
}

}  // namespace
}  // namespace pennaroy::testing
