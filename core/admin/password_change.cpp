/*
 * Lets a signed-in user change their own password. The session must name the same user, the new
 * password must be long enough, and the current password must verify against the active row before
 * a new hash is written. The update and its audit row are made together in the callback given to
 * commit_recoverable_audit_mutation. Wrong current passwords here are not counted by the attempt
 * limiter.
 */
#include "admin/password_change.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "access/passwords.h"
#include "access/sessions.h"
#include "admin/users.h"
#include "audit/mutation.h"
#include "base/json_write.h"
#include "base/utf8.h"

namespace pennaroy {

Result<ChangePasswordInput> ChangePasswordInput::read(const InputReader& r) {
  ChangePasswordInput in;
  PR_ASSIGN(in.username, r.text(0, "username"));
  PR_ASSIGN(in.current_password, r.text(1, "currentPassword"));
  PR_ASSIGN(in.new_password, r.text(2, "newPassword"));
  return in;
}

namespace {

struct PasswordRow {
  std::int64_t id = 0;
  std::string password_hash;
};

Result<PasswordRow> read_active_password_row(Db& db, const std::string& username) {
  PR_ASSIGN(
      Stmt stmt,
      query_row(db, "SELECT id, password_hash FROM users WHERE username = ?1 AND is_active = 1",
                username));
  PasswordRow out;
  PR_ASSIGN(out.id, stmt.col_i64(0));
  PR_ASSIGN(out.password_hash, stmt.col_text(1));
  return out;
}

}  // namespace

Result<std::string> change_password(const ChangePasswordInput& input,
                                    std::string_view session_token, AppState& state) {
  PR_ASSIGN(LocalSession session, session_from_token(session_token, state.sessions));
  std::string username = trim(input.username);
  // The trimmed input name is compared byte for byte with the session's name, so another user's
  // name is refused before any database work.
  if (username != session.username) return fail(kOnlyOwnPasswordText);
  // Passwords are taken exactly as typed.
  if (code_point_count(input.new_password) < kMinPasswordChars) {
    return fail(kNewPasswordTooShortText);
  }

  // The database guard is taken only after the session and length checks, which need no database.
  PR_ASSIGN(auto db, state.db.lock());
  auto user = read_active_password_row(*db, username);
  // Any lookup failure, a database error included, is answered as user not found.
  if (!user) return fail(kUserNotFoundText);
  // An unreadable stored hash ends the call with that error text rather than the wrong-password
  // refusal.
  PR_ASSIGN(bool matches, verify_password(input.current_password, user->password_hash));
  if (!matches) return fail(kCurrentPasswordWrongText);

  const std::int64_t id = user->id;
  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        // hash_password draws a fresh salt, so the same new password gives a different stored
        // string each time.
        PR_ASSIGN(std::string hash, hash_password(input.new_password));
        PR_ASSIGN(Stmt update, conn.prepare("UPDATE users SET password_hash = ?1, updated_at = "
                                            "CURRENT_TIMESTAMP WHERE id = ?2"));
        PR_TRY(update.bind_all(hash, id));
        PR_TRY(update.run());
        // The after-image records only that the password changed and for whom; neither the
        // password nor its hash goes into the event.
        std::string after =
            to_json_text(nlohmann::json{{"passwordChanged", true}, {"username", username}});
        std::string summary = "Password changed for user " + username;
        // The row carries no images; the event carries the after-image.
        return write_audit_row(
            conn, {.action = "update", .entity_type = "user", .entity_id = id, .summary = summary},
            "", after);
      }));
  return std::string(kPasswordChangedText);
}

}  // namespace pennaroy
