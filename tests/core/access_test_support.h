#pragma once
// Shared fixture of the access tests: a real database in a temp folder, the
// shared state around it and a clock the test moves by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "access/passwords.h"
#include "access/state.h"
#include "admin/setup.h"
#include "base/clock.h"
#include "live_database.h"
#include "store/db.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace pennaroy::testing {

// The clock the core reads, under the test's control.
class ManualClock {
 public:
  explicit ManualClock(std::int64_t start = 1'800'000'000) : now_(start) {
    set_clock_source_for_testing([this] { return now_.load(); });
  }
  ~ManualClock() { set_clock_source_for_testing({}); }
  std::uint64_t now() const { return static_cast<std::uint64_t>(now_.load()); }
  void set(std::int64_t t) { now_ = t; }
  void advance(std::int64_t s) { now_ += s; }

 private:
  std::atomic<std::int64_t> now_;
};

inline InitialSetupInput setup_input(std::string username = "treasurer",
                                     std::string password = "correct horse") {
  InitialSetupInput in;
  in.church_name = "  Iglesia de Brackwold ";
  in.address = "1 Chapel Lane";
  in.city = "Brackwold";
  in.state = "OR";
  in.zip_code = "97000";
  in.phone = "555-0100";
  in.email = "office@example.org";
  in.default_language = "Spanish";
  in.date_format = " DD/MM/YYYY ";
  in.logo_path = "";
  in.full_name = " Ana Ruiz ";
  in.username = std::move(username);
  in.password = std::move(password);
  return in;
}

// The session token of a sign-in or setup answer (the snapshot's JSON text),
// or the failure's text as it was.
inline Result<std::string> session_token_of(const Result<std::string>& snapshot) {
  if (!snapshot) return snapshot;
  return nlohmann::json::parse(*snapshot).at("sessionToken").get<std::string>();
}

class AccessFixture : public ::testing::Test, public LiveDatabase {
 protected:
  void SetUp() override { open_live_database(); }

  void accept_terms() {
    AcceptLegalTermsInput in{LEGAL_TERMS_VERSION, "English", true};
    auto r = accept_legal_terms(in, state_->db);
    ASSERT_TRUE(r) << r.error();
  }

  // Inserts a user directly, with a real hash of the password.
  void add_user(const std::string& username, const std::string& password, const std::string& role,
                bool active = true) {
    auto hash = hash_password(password);
    ASSERT_TRUE(hash) << hash.error();
    auto conn = state_->db.lock();
    ASSERT_TRUE(conn);
    auto stmt = (*conn)->prepare(
        "INSERT INTO users (full_name, username, password_hash, role, is_active) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(stmt->bind_all("Full " + username, username, *hash, role,
                               static_cast<std::int64_t>(active ? 1 : 0)));
    auto st = stmt->run();
    ASSERT_TRUE(st) << st.error();
  }
};

}  // namespace pennaroy::testing
