/*
 * Signs a user in by passing, in order, the legal-terms check, the attempt limiter, the
 * active-user lookup and the password check, all while holding the database guard. Only after
 * these succeed are journal events flushed, a session opened and the snapshot built. Every
 * credential refusal counts one failure under the login attempt key, and a success clears that
 * count.
 */
#include "admin/login.h"

#include "access/passwords.h"
#include "access/sessions.h"
#include "admin/setup.h"
#include "admin/snapshot.h"
#include "audit/journal.h"
#include "base/log.h"
#include "base/utf8.h"

namespace pennaroy {

Result<LoginInput> LoginInput::read(const InputReader& r) {
  LoginInput in;
  PR_ASSIGN(in.username, r.text(0, "username"));
  PR_ASSIGN(in.password, r.text(1, "password"));
  return in;
}

namespace {

struct StoredCredentials {
  std::string password_hash;
  std::string role;
};

// The active user's hash and role; any failure (no row included) is an error.
Result<StoredCredentials> find_active_user(Db& db, const std::string& username) {
  PR_ASSIGN(
      Stmt stmt,
      query_row(db, "SELECT password_hash, role FROM users WHERE username = ?1 AND is_active = 1",
                username));
  StoredCredentials found;
  PR_ASSIGN(found.password_hash, stmt.col_text(0));
  PR_ASSIGN(found.role, stmt.col_text(1));
  return found;
}

Result<std::string> refuse_credentials(const std::string& key, AppAuthAttempts& attempts) {
  PR_TRY(record_auth_failure(key, attempts));
  return fail(kInvalidCredentialsText);
}

}  // namespace

Result<std::string> login(const LoginInput& input, AppDb& db, AppSessions& sessions,
                          AppAuthAttempts& attempts, AuditJournal& journal) {
  PR_ASSIGN(auto conn, db.lock());
  PR_ASSIGN(bool accepted, legal_terms_are_accepted(*conn));
  if (!accepted) return fail(kTermsNotAcceptedText);

  // The key is built from the name as typed, so names differing only in surrounding spaces or
  // ASCII case share one failure count.
  const std::string key = auth_attempt_key(kLoginAttemptKind, input.username);
  PR_TRY(check_auth_attempt_limit(key, attempts));

  const std::string username = trim(input.username);
  auto user = find_active_user(*conn, username);
  // A missing or inactive user and any database error all get the same refusal and count as a
  // wrong password would, so the answer does not show which names exist.
  if (!user) return refuse_credentials(key, attempts);
  // A stored hash that verify_password cannot read ends the sign-in with that error text and is
  // not counted as a failure.
  PR_ASSIGN(bool matches, verify_password(input.password, user->password_hash));
  if (!matches) return refuse_credentials(key, attempts);
  PR_TRY(clear_auth_failures(key, attempts));

  // A failed flush only logs a warning; the sign-in goes on.
  if (auto flushed = flush_pending_audit_journal_events(*conn, journal); !flushed) {
    log_warn("Audit journal synchronization remains pending during login: " + flushed.error());
  }

  // The session gets the trimmed name and the role read from the user's row.
  PR_ASSIGN(std::string token, open_session(sessions, username, user->role));
  return snapshot_json_text(*conn, username, token);
}

Status logout(std::string_view session_token, AppSessions& sessions) {
  // A blank token needs no guard and is not an error.
  if (is_blank(session_token)) return {};
  return remove_session(sessions, session_token);
}

}  // namespace pennaroy
