#pragma once
// The password-recovery key in use: resetting a forgotten password with it
// (no session; guarded by the failed-attempt limiter) and rotating it (Admin).
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/args.h"
#include "base/json_write.h"
#include "base/result.h"

namespace pennaroy {

struct ResetPasswordWithRecoveryInput {
  static constexpr std::string_view kName = "ResetPasswordWithRecoveryInput";
  static constexpr std::size_t kFields = 3;
  std::string username;
  std::string recovery_key;
  std::string new_password;
  static Result<ResetPasswordWithRecoveryInput> read(const InputReader& r);
};

// The answer of both commands: a message and the new key in display form.
struct RecoveryKeyResult {
  std::string message;
  std::string recovery_key;
  void write_json(JsonWriter& w) const;
};

inline constexpr const char* kPasswordResetText =
    "Password reset successfully. Save the new recovery key now.";
inline constexpr const char* kRecoveryKeyRotatedText = "New recovery key created. Save it now.";
inline constexpr const char* kNoRecoveryKeyText =
    "No recovery key has been created for this app. Use another Admin account or restore from "
    "a backup with a known password.";
inline constexpr const char* kRecoveryKeyIncorrectText = "Recovery key is incorrect.";
inline constexpr const char* kActiveUserNotFoundText = "Active user was not found.";

// No gate. Every failure from the savepoint on counts against the name's
// "recovery" attempt key.
Result<RecoveryKeyResult> reset_password_with_recovery(const ResetPasswordWithRecoveryInput& input,
                                                       AppState& state);

// Admin only; replaces the key without asking for it.
Result<RecoveryKeyResult> rotate_password_recovery_key(std::string_view session_token,
                                                       AppState& state);

}  // namespace pennaroy
