#pragma once
// Sign-in and sign-out.
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"

namespace pennaroy {

inline constexpr const char* kInvalidCredentialsText = "Invalid username or password.";

struct LoginInput {
  static constexpr std::string_view kName = "LoginInput";
  static constexpr std::size_t kFields = 2;
  std::string username;
  std::string password;
  static Result<LoginInput> read(const InputReader& r);
};

// Checks the name and password of an active user under the attempt limiter,
// writes pending journal events, opens a session and answers the snapshot's
// JSON text (recoveryKey null).
Result<std::string> login(const LoginInput& input, AppDb& db, AppSessions& sessions,
                          AppAuthAttempts& attempts, AuditJournal& journal);

// Forgets the session of that exact token, if any; a blank token does nothing.
Status logout(std::string_view session_token, AppSessions& sessions);

}  // namespace pennaroy
