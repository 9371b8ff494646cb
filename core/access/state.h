#pragma once
// The shared state objects every command reaches the data through, and the
// handles on the application and the calling window.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>

#include "base/guarded.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// One signed-in session, valid while now < expires_at (Unix seconds).
struct LocalSession {
  std::string username;
  std::string role;
  std::uint64_t expires_at = 0;
};

// Failed sign-in or recovery attempts under one key.
struct AuthAttempt {
  std::uint32_t failures = 0;
  std::uint64_t locked_until = 0;
};

using AppDb = Guarded<Db>;
using AppSessions = Guarded<std::unordered_map<std::string, LocalSession>>;
using AppAuthAttempts = Guarded<std::unordered_map<std::string, AuthAttempt>>;
using AuditJournal = Guarded<std::filesystem::path>;

struct AppState {
  AppDb db;
  AppSessions sessions;
  AppAuthAttempts auth_attempts;
  AuditJournal journal;
  // Start-up work that goes on in the background (reading the journal's
  // event keys); asked to stop and waited for before the state goes.
  std::atomic<bool> stop_background{false};
  std::thread background;

  AppState(Db conn, std::filesystem::path journal_dir)
      : db(std::move(conn)), journal(std::move(journal_dir)) {}
  ~AppState() {
    stop_background = true;
    if (background.joinable()) background.join();
  }
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
};

// The running application as commands see it.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The per-user application data folder (not created here).
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // Ends the program with the given status.
  virtual void exit(int status) = 0;
};

// The window a command call came from.
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  // Opens the print dialog for the page shown.
  virtual Status print() = 0;
};

}  // namespace pennaroy
