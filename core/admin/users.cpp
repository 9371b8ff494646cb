/*
 * Manages users for an Admin: creating one, editing name and role, deactivating and reactivating.
 * Each command checks the Admin session and validates its input before locking the database. Where
 * the stored row matters, it is read through read_stored_user and guarded so that at least one
 * active Admin remains and an Admin cannot demote or deactivate themselves. The row and its audit
 * record are then written as one audited change. The full user list is reloaded under the same
 * lock as the answer. A role change or a deactivation ends that user's sessions, and only after
 * the commit.
 */
#include "admin/users.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "access/passwords.h"
#include "access/sessions.h"
#include "admin/loaders.h"
#include "audit/mutation.h"
#include "base/json_write.h"
#include "base/utf8.h"

namespace pennaroy {

Result<NewUserInput> NewUserInput::read(const InputReader& r) {
  NewUserInput in;
  PR_ASSIGN(in.full_name, r.text(0, "fullName"));
  PR_ASSIGN(in.username, r.text(1, "username"));
  PR_ASSIGN(in.password, r.text(2, "password"));
  PR_ASSIGN(in.role, r.text(3, "role"));
  return in;
}

// An edit carries no username, so the stored name cannot change here.
Result<UpdateUserInput> UpdateUserInput::read(const InputReader& r) {
  UpdateUserInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  PR_ASSIGN(in.full_name, r.text(1, "fullName"));
  PR_ASSIGN(in.role, r.text(2, "role"));
  return in;
}

Result<DeactivateUserInput> DeactivateUserInput::read(const InputReader& r) {
  DeactivateUserInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  return in;
}

Result<ReactivateUserInput> ReactivateUserInput::read(const InputReader& r) {
  ReactivateUserInput in;
  PR_ASSIGN(in.id, r.i64(0, "id"));
  return in;
}

// An exact, case-sensitive match: " Admin" or "admin" fail. Callers trim first.
bool is_role_word(std::string_view role) {
  return role == kRoleAdmin || role == kRoleTreasurer || role == kRoleViewer;
}

// Counts every active Admin, including the caller and any user being changed.
Result<std::int64_t> count_active_admins(Db& db) {
  PR_ASSIGN(Stmt stmt,
            query_row(db, "SELECT COUNT(*) FROM users WHERE role = 'Admin' AND is_active = 1"));
  return stmt.col_i64(0);
}

namespace {

// The stored user row as the edit and status commands read it.
struct StoredUser {
  std::string username;
  std::string full_name;
  std::string role;
  // True only when the stored is_active value is the integer 1.
  bool active = false;
};

// "SELECT username, [full_name,] role, is_active FROM users WHERE id = ?1";
// any failure, no row included, is "User was not found.".
Result<StoredUser> read_stored_user(Db& db, std::int64_t id, bool with_full_name) {
  // Wrapped in a lambda so that any failure inside, a missing row included, can be replaced by one
  // message below.
  auto read = [&]() -> Result<StoredUser> {
    PR_ASSIGN(
        Stmt stmt,
        query_row(db,
                  with_full_name ? "SELECT username, full_name, role, is_active FROM users "
                                   "WHERE id = ?1"
                                 : "SELECT username, role, is_active FROM users WHERE id = ?1",
                  id));
    StoredUser user;
    // The index advances per column. With the full name, role is column 2 and is_active column 3;
    // without it, 1 and 2.
    int col = 0;
    PR_ASSIGN(user.username, stmt.col_text(col++));
    if (with_full_name) {
      PR_ASSIGN(user.full_name, stmt.col_text(col++));
    }
    PR_ASSIGN(user.role, stmt.col_text(col++));
    // Any stored value other than the integer 1 counts as inactive.
    sqlite3_stmt* raw = stmt.handle();
    // A stored text "1" has type TEXT, not INTEGER, so it reads as inactive.
    user.active =
        sqlite3_column_type(raw, col) == SQLITE_INTEGER && sqlite3_column_int64(raw, col) == 1;
    return user;
  };
  auto user = read();
  // A missing id and a failed query both reach the caller as kUserNotFoundText.
  if (!user) return fail(kUserNotFoundText);
  return user;
}

std::string status_image(bool active, const std::string& role, const std::string& username) {
  // nlohmann::json keeps object keys sorted, so the text has the same key order for every user.
  nlohmann::json image = {{"isActive", active}, {"role", role}, {"username", username}};
  return to_json_text(image);
}

Status end_sessions_of(AppState& state, const std::string& username) {
  return remove_sessions_of_user(state.sessions, username);
}

// What deactivating or reactivating a user writes.
struct StatusChange {
  bool active;  // the user's flag afterwards
  const char* update_sql;
  const char* action;
  const char* summary_prefix;
};

// Deactivating and reactivating change only the flag and updated_at.
constexpr StatusChange kDeactivation{
    false, "UPDATE users SET is_active = 0, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
    "deactivate", "User deactivated: "};

constexpr StatusChange kReactivation{
    true, "UPDATE users SET is_active = 1, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
    "reactivate", "User reactivated: "};

// The flag, its audit row and its journal event, as one audited change. The
// row carries no images; the event carries both.
Status commit_user_status(Db& db, AppState& state, std::int64_t id, const StoredUser& stored,
                          const StatusChange& change) {
  // Example summary: "User deactivated: treasurer1 (Treasurer)". The before image takes the
  // opposite of the target flag without reading it; the callers have already checked the stored
  // flag is that opposite.
  AuditRowWithEventImages audit{
      .row = {.action = change.action,
              .entity_type = "user",
              .entity_id = id,
              .summary = change.summary_prefix + stored.username + " (" + stored.role + ")"},
      .event_before_json = status_image(!change.active, stored.role, stored.username),
      .event_after_json = status_image(change.active, stored.role, stored.username)};
  // The callback ignores the integer it receives and always returns the audit built above.
  return commit_audited_statement(
      db, state.journal, change.update_sql, [&](std::int64_t) { return audit; }, nullptr, id);
}

}  // namespace

Result<std::vector<UserAccount>> create_user(const NewUserInput& input,
                                             std::string_view session_token, AppState& state) {
  PR_TRY(require_admin_session(session_token, state.sessions));
  std::string full_name = trim(input.full_name);
  std::string username = trim(input.username);
  // Names are checked after trimming.
  if (full_name.empty() || username.empty()) return fail(kUserNamesRequiredText);
  if (code_point_count(input.password) < kMinPasswordChars) return fail(kUserPasswordTooShortText);
  std::string role = trim(input.role);
  // The role is trimmed before the check, so " Viewer " is stored as "Viewer".
  if (!is_role_word(role)) return fail(kRoleInvalidText);
  // Hashing is slow: done before the database is locked.
  PR_ASSIGN(std::string hash, hash_password(input.password));

  PR_ASSIGN(auto db, state.db.lock());
  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        {
          PR_ASSIGN(Stmt insert, conn.prepare("INSERT INTO users (full_name, username, "
                                              "password_hash, role) VALUES (?1, ?2, ?3, ?4)"));
          PR_TRY(insert.bind_all(full_name, username, hash, role));
          // A failure whose text contains "UNIQUE" becomes the username-taken message. Any other
          // failure passes through unchanged.
          if (auto ran = insert.run(); !ran) {
            if (ran.error().find("UNIQUE") != std::string::npos) return fail(kUsernameTakenText);
            return fail(ran.error());
          }
        }
        // The id of the row just inserted on this connection.
        std::int64_t id = conn.last_insert_rowid();
        // A new user has no before image, written as empty text. The after image states isActive
        // true without reading it back.
        nlohmann::json after = {
            {"fullName", full_name}, {"isActive", true}, {"role", role}, {"username", username}};
        std::string summary = "User created: " + username + " (" + role + ")";
        return write_audit_row(
            conn, {.action = "create", .entity_type = "user", .entity_id = id, .summary = summary},
            "", to_json_text(after));
      }));
  return load_users_from_conn(*db);
}

Result<std::vector<UserAccount>> update_user(const UpdateUserInput& input,
                                             std::string_view session_token, AppState& state) {
  // The session is kept so its username can be compared with the target's.
  PR_ASSIGN(LocalSession session, require_admin_session(session_token, state.sessions));
  std::string full_name = trim(input.full_name);
  if (full_name.empty()) return fail(kFullNameRequiredText);
  std::string role = trim(input.role);
  if (!is_role_word(role)) return fail(kRoleInvalidText);

  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredUser stored, read_stored_user(*db, input.id, true));
  // Inactive users cannot be edited; reactivation comes first.
  if (!stored.active) return fail(kEditInactiveUserText);
  // Admin to Treasurer sets loses_admin. Treasurer to Admin does not, and needs no count.
  bool loses_admin = stored.role == kRoleAdmin && role != kRoleAdmin;
  if (loses_admin && stored.username == session.username) return fail(kOwnAdminRoleText);
  if (loses_admin) {
    PR_ASSIGN(std::int64_t admins, count_active_admins(*db));
    // The count includes the target, so 1 means the target is the only active Admin.
    if (admins <= 1) return fail(kLastAdminText);
  }

  PR_TRY(commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt update, conn.prepare("UPDATE users SET full_name = ?1, role = ?2, "
                                            "updated_at = CURRENT_TIMESTAMP WHERE id = ?3"));
        PR_TRY(update.bind_all(full_name, role, input.id));
        PR_TRY(update.run());
        // Both images hold only the two editable fields, the before values taken from the row read
        // under this lock.
        std::string before =
            to_json_text(nlohmann::json{{"fullName", stored.full_name}, {"role", stored.role}});
        std::string after = to_json_text(nlohmann::json{{"fullName", full_name}, {"role", role}});
        std::string summary = "User updated: " + stored.username;
        return write_audit_row(conn, {.action = "update",
                                      .entity_type = "user",
                                      .entity_id = input.id,
                                      .summary = summary,
                                      .before_json = before,
                                      .after_json = after});
      }));

  // A session keeps the role it signed in with: a new role ends the user's
  // sessions. Only done once the change is committed.
  if (role != stored.role) PR_TRY(end_sessions_of(state, stored.username));
  return load_users_from_conn(*db);
}

Result<std::vector<UserAccount>> deactivate_user(const DeactivateUserInput& input,
                                                 std::string_view session_token, AppState& state) {
  PR_ASSIGN(LocalSession session, require_admin_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredUser stored, read_stored_user(*db, input.id, false));
  if (!stored.active) return fail(kUserAlreadyInactiveText);
  // Self-deactivation is refused before the Admin count is even read.
  if (stored.username == session.username) return fail(kOwnDeactivationText);
  if (stored.role == kRoleAdmin) {
    // The target is itself an active Admin here, so a count of 1 means it is the last one.
    PR_ASSIGN(std::int64_t admins, count_active_admins(*db));
    if (admins <= 1) return fail(kLastAdminText);
  }

  PR_TRY(commit_user_status(*db, state, input.id, stored, kDeactivation));

  // Runs only after a successful commit. If it fails, the failure is answered even though the flag
  // is already stored.
  PR_TRY(end_sessions_of(state, stored.username));
  return load_users_from_conn(*db);
}

Result<std::vector<UserAccount>> reactivate_user(const ReactivateUserInput& input,
                                                 std::string_view session_token, AppState& state) {
  // Reactivation needs no comparison with the caller, so the session is only checked.
  PR_TRY(require_admin_session(session_token, state.sessions));
  PR_ASSIGN(auto db, state.db.lock());
  PR_ASSIGN(StoredUser stored, read_stored_user(*db, input.id, false));
  // Reactivating an active user is refused, so the before image in commit_user_status always shows
  // inactive.
  if (stored.active) return fail(kUserAlreadyActiveText);

  // No sessions are ended: an inactive user had none left from deactivation.
  PR_TRY(commit_user_status(*db, state, input.id, stored, kReactivation));
  return load_users_from_conn(*db);
}

}  // namespace pennaroy
