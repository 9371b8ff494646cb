/*
 * Resets a forgotten password with the recovery key, and lets an Admin rotate the key. A reset
 * first checks the legal terms and the recovery attempt limit. Inside
 * commit_recoverable_audit_mutation it then checks the password length, reads the stored key hash,
 * verifies the normalised typed key, finds the active user, writes the new password hash, rotates
 * the key and writes the audit row. Any refusal in those steps counts one recovery failure, and a
 * commit clears the count. Both paths answer the freshly made key, which exists in readable form
 * only in that answer.
 */
#include "admin/password_reset.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "access/passwords.h"
#include "access/recovery_key.h"
#include "access/sessions.h"
#include "admin/password_change.h"
#include "admin/setup.h"
#include "audit/mutation.h"
#include "base/utf8.h"

namespace pennaroy {

Result<ResetPasswordWithRecoveryInput> ResetPasswordWithRecoveryInput::read(const InputReader& r) {
  ResetPasswordWithRecoveryInput in;
  PR_ASSIGN(in.username, r.text(0, "username"));
  PR_ASSIGN(in.recovery_key, r.text(1, "recoveryKey"));
  PR_ASSIGN(in.new_password, r.text(2, "newPassword"));
  return in;
}

// The object has exactly two members: message, then recoveryKey.
void RecoveryKeyResult::write_json(JsonWriter& w) const {
  w.begin_object();
  w.member("message", message);
  w.member("recoveryKey", recovery_key);
  w.end_object();
}

namespace {

Result<std::string> stored_recovery_key_hash(Db& db) {
  // The lambda gathers every failure of the read, whether no row or a database error, so the
  // single check below can replace it with one refusal.
  auto read = [&]() -> Result<std::string> {
    PR_ASSIGN(Stmt stmt,
              query_row(db, "SELECT recovery_key_hash FROM password_recovery WHERE id = 1"));
    return stmt.col_text(0);
  };
  auto hash = read();
  if (!hash) return fail(kNoRecoveryKeyText);
  return hash;
}

Result<std::int64_t> active_user_id(Db& db, const std::string& username) {
  PR_ASSIGN(Stmt stmt,
            query_row(db, "SELECT id FROM users WHERE username = ?1 AND is_active = 1", username));
  // Any failure, no matching active row included, comes back as an error for the caller to turn
  // into its own refusal.
  return stmt.col_i64(0);
}

}  // namespace

Result<RecoveryKeyResult> reset_password_with_recovery(const ResetPasswordWithRecoveryInput& input,
                                                       AppState& state) {
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(bool accepted, legal_terms_are_accepted(*db));
  if (!accepted) return fail(kTermsNotAcceptedText);
  // Recovery keys carry their own kind, so a lock on recovery attempts for a name does not block
  // its sign-in, and the reverse.
  const std::string attempt_key = auth_attempt_key(kRecoveryAttemptKind, input.username);
  PR_TRY(check_auth_attempt_limit(attempt_key, state.auth_attempts));

  // From the savepoint on, every refusal is rolled back with the change and
  // counted against the attempt key.
  std::string new_key;
  auto committed = commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        const std::string username = trim(input.username);
        // Here the too-short check comes before the key is verified; "abc1234" has 7 code points
        // and is refused and counted.
        if (code_point_count(input.new_password) < kMinPasswordChars) {
          return fail(kNewPasswordTooShortText);
        }
        PR_ASSIGN(std::string stored_hash, stored_recovery_key_hash(conn));
        const std::string typed_key = normalize_recovery_key(input.recovery_key);
        // Input with no letters or digits, such as "----", normalises to empty and is refused
        // without running Argon2.
        if (typed_key.empty()) return fail(kRecoveryKeyIncorrectText);
        // A stored hash that cannot be read fails the callback, so it too is rolled back and
        // counted.
        PR_ASSIGN(bool key_matches, verify_password(typed_key, stored_hash));
        if (!key_matches) return fail(kRecoveryKeyIncorrectText);

        auto found = active_user_id(conn, username);
        // A right key with an unknown or inactive name is still refused, counted and rolled back.
        if (!found) return fail(kActiveUserNotFoundText);
        const std::int64_t id = *found;
        PR_ASSIGN(std::string hash, hash_password(input.new_password));
        PR_ASSIGN(Stmt update, conn.prepare("UPDATE users SET password_hash = ?1, updated_at = "
                                            "CURRENT_TIMESTAMP WHERE id = ?2"));
        PR_TRY(update.bind_all(hash, id));
        // The new password is written before the key rotates; a failure in rotation undoes the
        // password change as well.
        PR_TRY(update.run());

        // The key just used dies with this change; its successor is shown once.
        PR_ASSIGN(new_key, create_or_rotate_password_recovery_key(conn));

        // The event records the reset and the rotation, never the key or the password.
        std::string after = to_json_text(nlohmann::json{
            {"passwordRecovered", true}, {"recoveryKeyRotated", true}, {"username", username}});
        std::string summary = "Password reset with recovery key for user " + username;
        // Both reset and rotation use the action "recover"; the entity type tells them apart.
        return write_audit_row(conn, {.action = "recover",
                                      .entity_type = "user",
                                      .entity_id = id,
                                      .summary = summary,
                                      .after_json = after});
      });
  if (!committed) {
    // If counting the failure itself errors, that error is answered instead of the refusal text.
    PR_TRY(record_auth_failure(attempt_key, state.auth_attempts));
    return fail(committed.error());
  }
  PR_TRY(clear_auth_failures(attempt_key, state.auth_attempts));
  // new_key was filled inside the callback and is read only after a successful commit.
  return RecoveryKeyResult{kPasswordResetText, std::move(new_key)};
}

Result<RecoveryKeyResult> rotate_password_recovery_key(std::string_view session_token,
                                                       AppState& state) {
  // The session guard is released before the database guard is taken. The session copy keeps the
  // Admin's name for the audit row.
  PR_ASSIGN(LocalSession session, require_admin_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  std::string new_key;
  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        // Replacing the stored hash means the previous key no longer verifies once this commits;
        // sessions are left as they are.
        PR_ASSIGN(new_key, create_or_rotate_password_recovery_key(conn));
        // The audit row names the Admin's user id; 0 when it cannot be found.
        const std::int64_t admin_id = active_user_id(conn, session.username).value_or(0);
        std::string after = to_json_text(
            nlohmann::json{{"recoveryKeyRotated", true}, {"username", session.username}});
        std::string summary = "Password recovery key rotated";
        return write_audit_row(conn, {.action = "recover",
                                      .entity_type = "password_recovery",
                                      .entity_id = admin_id,
                                      .summary = summary,
                                      .after_json = after});
      }));
  // The Admin sees the new key only in this answer.
  return RecoveryKeyResult{kRecoveryKeyRotatedText, std::move(new_key)};
}

}  // namespace pennaroy
