#pragma once
// A signed-in user replaces their own password, given the current one.
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/args.h"
#include "base/core_texts.h"  // the refusals the page matches
#include "base/result.h"

namespace pennaroy {

struct ChangePasswordInput {
  static constexpr std::string_view kName = "ChangePasswordInput";
  static constexpr std::size_t kFields = 3;
  std::string username;
  std::string current_password;
  std::string new_password;
  static Result<ChangePasswordInput> read(const InputReader& r);
};

inline constexpr const char* kPasswordChangedText = "Password changed successfully.";
inline constexpr const char* kOnlyOwnPasswordText =
    "You can only change the password for the signed-in user.";
inline constexpr const char* kNewPasswordTooShortText =
    "New password must be at least 8 characters.";

// Any role; answers "Password changed successfully." or an error text.
Result<std::string> change_password(const ChangePasswordInput& input,
                                    std::string_view session_token, AppState& state);

}  // namespace pennaroy
