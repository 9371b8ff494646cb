/*
 * Works on the in-memory session map behind the AppSessions guard. open_session adds a token,
 * session_from_token looks it up and slides its expiry, and the two role gates build on that
 * lookup. The remove functions drop entries. Each function reads the clock or makes the token
 * before it takes the guard, and holds the guard only for its own map work.
 */
#include "access/sessions.h"

#include "base/clock.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace pennaroy {

Result<std::string> new_session_token() { return random_uuid_v4(); }

Result<LocalSession> session_from_token(std::string_view token, AppSessions& sessions) {
  if (is_blank(token)) return fail(kSessionExpiredText);
  PR_ASSIGN(std::uint64_t now, current_unix_seconds());
  PR_ASSIGN(auto map, sessions.lock());
  auto it = map->find(std::string(token));
  if (it == map->end()) return fail(kSessionExpiredText);
  // An expired entry is erased when its token is presented, and the caller is refused just as if
  // the token were unknown.
  if (now >= it->second.expires_at) {
    map->erase(it);
    return fail(kSessionExpiredText);
  }
  // A lookup at second 1000 of a session expiring at 2000 moves its expiry to 2800. The caller
  // gets a copy, so later changes to the map do not reach it.
  it->second.expires_at = now + kSessionIdleSeconds;
  return it->second;
}

Result<LocalSession> require_money_session(std::string_view token, AppSessions& sessions) {
  PR_ASSIGN(LocalSession session, session_from_token(token, sessions));
  // Roles are compared as exact strings, so a role stored in another case is refused.
  if (session.role != kRoleAdmin && session.role != kRoleTreasurer) {
    return fail(kMoneyRoleDeniedText);
  }
  return session;
}

Result<LocalSession> require_admin_session(std::string_view token, AppSessions& sessions) {
  PR_ASSIGN(LocalSession session, session_from_token(token, sessions));
  if (session.role != kRoleAdmin) return fail(kAdminRoleDeniedText);
  return session;
}

Result<std::string> open_session(AppSessions& sessions, const std::string& username,
                                 const std::string& role) {
  PR_ASSIGN(std::string token, new_session_token());
  PR_ASSIGN(std::uint64_t now, current_unix_seconds());
  PR_ASSIGN(auto map, sessions.lock());
  (*map)[token] = LocalSession{username, role, now + kSessionIdleSeconds};
  return token;
}

Status remove_session(AppSessions& sessions, std::string_view token) {
  PR_ASSIGN(auto map, sessions.lock());
  map->erase(std::string(token));
  return {};
}

Status remove_sessions_of_user(AppSessions& sessions, std::string_view username) {
  PR_ASSIGN(auto map, sessions.lock());
  // Usernames must match exactly; login stores the trimmed name.
  std::erase_if(*map, [&](const auto& entry) { return entry.second.username == username; });
  return {};
}

}  // namespace pennaroy
