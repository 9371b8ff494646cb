#pragma once
// A migrated church database in a temporary folder with its journal folder
// and the shared state around it, as the program holds them after start-up,
// plus SQL run straight on the live connection (outside any command) for
// tests that arrange rows by hand and read back what a command wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "access/state.h"
#include "store/db.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace pennaroy::testing {

class LiveDatabase {
 public:
  AppState& state() { return *state_; }
  std::filesystem::path journal_dir() const { return dir_.path() / ".audit-journal"; }

  void exec(const std::string& sql) {
    auto conn = state_->db.lock();
    ASSERT_TRUE(conn);
    auto st = (*conn)->exec(sql);
    ASSERT_TRUE(st) << st.error() << " in " << sql;
  }

  // The first column of the first row of a query that must answer one.
  std::int64_t count(const std::string& sql) {
    auto conn = state_->db.lock();
    EXPECT_TRUE(conn);
    auto stmt = (*conn)->prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row && *row) << sql;
    return stmt->col_i64(0).value_or(-1);
  }

  // The same for a text; a NULL or non-text value reads as "".
  std::string text(const std::string& sql) {
    auto conn = state_->db.lock();
    EXPECT_TRUE(conn);
    auto stmt = (*conn)->prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row && *row) << sql;
    return stmt->col_text(0).value_or("");
  }

 protected:
  // Called by the fixture when its own members (a test clock, say) are set.
  void open_live_database() {
    auto db = Db::open(dir_.path() / "brackwold.sqlite3");
    ASSERT_TRUE(db) << db.error();
    auto init = init_database(*db);
    ASSERT_TRUE(init) << init.error();
    std::filesystem::create_directories(journal_dir());
    state_ = std::make_unique<AppState>(std::move(*db), journal_dir());
  }

  TempDir dir_;
  std::unique_ptr<AppState> state_;
};

}  // namespace pennaroy::testing
