/*
 * Declares the inputs and entry points of user administration. Each input type carries a name, a
 * field count and a static read that builds it from an InputReader as a Result. Each command takes
 * one such input, the caller's session token and the AppState, and answers a list of UserAccount
 * records or an error. The refusal texts below are fixed strings that the page compares against,
 * so their wording must not change.
 */
#pragma once
// User administration by an Admin: create, edit, deactivate and reactivate
// users, with the last active Admin and the signed-in Admin protected.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "admin/records.h"
#include "base/args.h"
#include "base/core_texts.h"  // the refusals the page matches
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

struct NewUserInput {
  static constexpr std::string_view kName = "NewUserInput";
  // Counts the four strings below, so keep it in step when a field is added or removed.
  static constexpr std::size_t kFields = 4;
  std::string full_name;
  std::string username;
  std::string password;
  std::string role;
  static Result<NewUserInput> read(const InputReader& r);
};

struct UpdateUserInput {
  static constexpr std::string_view kName = "UpdateUserInput";
  // Counts id, full_name and role, so the username and password cannot be changed through this
  // input.
  static constexpr std::size_t kFields = 3;
  std::int64_t id = 0;
  std::string full_name;
  std::string role;
  static Result<UpdateUserInput> read(const InputReader& r);
};

struct DeactivateUserInput {
  static constexpr std::string_view kName = "DeactivateUserInput";
  static constexpr std::size_t kFields = 1;
  std::int64_t id = 0;
  static Result<DeactivateUserInput> read(const InputReader& r);
};

struct ReactivateUserInput {
  static constexpr std::string_view kName = "ReactivateUserInput";
  static constexpr std::size_t kFields = 1;
  std::int64_t id = 0;
  static Result<ReactivateUserInput> read(const InputReader& r);
};

// Names the same three words that is_role_word accepts.
inline constexpr const char* kRoleInvalidText = "Role must be Admin, Treasurer, or Viewer.";
inline constexpr const char* kUserNotFoundText = "User was not found.";
inline constexpr const char* kEditInactiveUserText =
    "Inactive users must be reactivated before editing.";
inline constexpr const char* kUserAlreadyInactiveText = "User is already inactive.";
inline constexpr const char* kUserAlreadyActiveText = "User is already active.";
inline constexpr const char* kOwnAdminRoleText =
    "You cannot remove your own Admin role while signed in.";
// Refusal for a change that would leave no user with role Admin and is_active = 1, as
// count_active_admins counts them.
inline constexpr const char* kLastAdminText = "At least one active Admin must remain.";

// "Admin", "Treasurer" or "Viewer", exactly.
bool is_role_word(std::string_view role);

// Active Admins: role 'Admin' and is_active = 1. The caller holds AppDb.
Result<std::int64_t> count_active_admins(Db& db);

Result<std::vector<UserAccount>> create_user(const NewUserInput& input,
                                             std::string_view session_token, AppState& state);
Result<std::vector<UserAccount>> update_user(const UpdateUserInput& input,
                                             std::string_view session_token, AppState& state);
Result<std::vector<UserAccount>> deactivate_user(const DeactivateUserInput& input,
                                                 std::string_view session_token, AppState& state);
Result<std::vector<UserAccount>> reactivate_user(const ReactivateUserInput& input,
                                                 std::string_view session_token, AppState& state);

}  // namespace pennaroy
