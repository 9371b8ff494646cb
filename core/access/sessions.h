#pragma once
// Signed-in sessions: random tokens mapped to a user name and role in memory,
// with a 30-minute sliding idle limit, and the three gates every guarded
// command passes first.
#include <cstdint>
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/result.h"

namespace pennaroy {

inline constexpr std::uint64_t kSessionIdleSeconds = 1800;

inline constexpr const char* kSessionExpiredText = "Session expired. Please sign in again.";
inline constexpr const char* kMoneyRoleDeniedText =
    "Permission denied. This action requires Admin or Treasurer role.";
inline constexpr const char* kAdminRoleDeniedText =
    "Permission denied. This action requires Admin role.";

inline constexpr const char* kRoleAdmin = "Admin";
inline constexpr const char* kRoleTreasurer = "Treasurer";
inline constexpr const char* kRoleViewer = "Viewer";

// A fresh random version-4 UUID, 36 lower-case characters, from the
// operating system's secure random source.
Result<std::string> new_session_token();

// Any signed-in user. Answers a copy of the session with its expiry already
// moved to now + 1800 seconds.
Result<LocalSession> session_from_token(std::string_view token, AppSessions& sessions);
// Admin or Treasurer (after session_from_token, whose refusal passes through).
Result<LocalSession> require_money_session(std::string_view token, AppSessions& sessions);
// Admin only (after session_from_token).
Result<LocalSession> require_admin_session(std::string_view token, AppSessions& sessions);

// Makes a new session for the user, valid for 1800 seconds from now, and
// answers its token. Takes AppSessions briefly; callers holding AppDb may call it.
Result<std::string> open_session(AppSessions& sessions, const std::string& username,
                                 const std::string& role);

// Forgets one session by its exact token (nothing when absent).
Status remove_session(AppSessions& sessions, std::string_view token);

// Ends every session of the named user (role change or deactivation).
Status remove_sessions_of_user(AppSessions& sessions, std::string_view username);

}  // namespace pennaroy
