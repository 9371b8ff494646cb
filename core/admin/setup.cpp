/*
 * Keeps the legal-terms acceptance and the first-run setup of a church. The acceptance is one row,
 * id 1, in legal_acceptances. Each accept overwrites it, and it counts only while its version
 * equals LEGAL_TERMS_VERSION. create_initial_setup needs that acceptance and no church_profile
 * row. It sets aside any journal it finds, then writes the profile, the first Admin and the
 * recovery key inside one savepoint. Finally it opens a session and answers the snapshot text.
 * is_configured uses the same profile-row test.
 */
#include "admin/setup.h"

#include "access/passwords.h"
#include "access/recovery_key.h"
#include "access/sessions.h"
#include "admin/snapshot.h"
#include "audit/journal.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/utf8.h"
#include "store/savepoint.h"

namespace pennaroy {

Result<AcceptLegalTermsInput> AcceptLegalTermsInput::read(const InputReader& r) {
  AcceptLegalTermsInput in;
  PR_ASSIGN(in.terms_version, r.text(0, "termsVersion"));
  PR_ASSIGN(in.language, r.text(1, "language"));
  // Read as a boolean; accept_legal_terms refuses false before anything else.
  PR_ASSIGN(in.accepted, r.boolean(2, "accepted"));
  return in;
}

// Positions 0 to 9 are the profile fields, in UpdateChurchProfileInput's order. Positions 10 to 12
// are the first Admin's name, username and password.
Result<InitialSetupInput> InitialSetupInput::read(const InputReader& r) {
  InitialSetupInput in;
  PR_ASSIGN(in.church_name, r.text(0, "churchName"));
  PR_ASSIGN(in.address, r.text(1, "address"));
  PR_ASSIGN(in.city, r.text(2, "city"));
  PR_ASSIGN(in.state, r.text(3, "state"));
  PR_ASSIGN(in.zip_code, r.text(4, "zipCode"));
  PR_ASSIGN(in.phone, r.text(5, "phone"));
  PR_ASSIGN(in.email, r.text(6, "email"));
  PR_ASSIGN(in.default_language, r.text(7, "defaultLanguage"));
  PR_ASSIGN(in.date_format, r.text(8, "dateFormat"));
  PR_ASSIGN(in.logo_path, r.text(9, "logoPath"));
  PR_ASSIGN(in.full_name, r.text(10, "fullName"));
  PR_ASSIGN(in.username, r.text(11, "username"));
  PR_ASSIGN(in.password, r.text(12, "password"));
  return in;
}

// COUNT(*) always yields one row. The count is 0 when no acceptance exists or when the stored
// version is an older one, and either case answers false.
Result<bool> legal_terms_are_accepted(Db& db) {
  PR_ASSIGN(Stmt stmt, query_row(db,
                                 "SELECT COUNT(*) FROM legal_acceptances "
                                 "WHERE id = 1 AND terms_version = ?1",
                                 LEGAL_TERMS_VERSION));
  PR_ASSIGN(std::int64_t count, stmt.col_i64(0));
  return count > 0;
}

std::string normalize_date_format(std::string_view text) {
  std::string trimmed = trim(text);
  // The three patterns must match exactly after trimming; case and spacing inside count.
  if (trimmed == "MM/DD/YYYY" || trimmed == "DD/MM/YYYY" || trimmed == "YYYY-MM-DD") {
    return trimmed;
  }
  return "Auto";
}

Result<bool> has_accepted_legal_terms(AppDb& db) {
  PR_ASSIGN(auto conn, db.lock());
  return legal_terms_are_accepted(*conn);
}

// The flag and the version are checked before the lock is taken.
Result<bool> accept_legal_terms(const AcceptLegalTermsInput& input, AppDb& db) {
  if (!input.accepted) return fail(kTermsNotAcceptedText);
  if (trim(input.terms_version) != LEGAL_TERMS_VERSION) return fail(kTermsVersionMismatchText);
  PR_ASSIGN(auto conn, db.lock());
  // REPLACE on the fixed id keeps at most one acceptance. A new accept replaces its version,
  // language and time.
  PR_ASSIGN(Stmt stmt, conn->prepare("INSERT OR REPLACE INTO legal_acceptances "
                                     "(id, terms_version, accepted_language, accepted_at) "
                                     "VALUES (1, ?1, ?2, CURRENT_TIMESTAMP)"));
  // Stores the build's constant, which the check above proved equal to the trimmed input.
  PR_TRY(stmt.bind_all(LEGAL_TERMS_VERSION, trim(input.language)));
  PR_TRY(stmt.run());
  // Answers by reading the row back, so true means the stored row names this build's version.
  return legal_terms_are_accepted(*conn);
}

namespace {

// Any row at all counts as configured.
Result<bool> church_profile_exists(Db& db) {
  PR_ASSIGN(Stmt stmt, query_row(db, "SELECT COUNT(*) FROM church_profile"));
  PR_ASSIGN(std::int64_t count, stmt.col_i64(0));
  return count > 0;
}

// The profile row, the first Admin and the recovery key; answers the key.
Result<std::string> write_initial_setup_rows(Db& db, const InitialSetupInput& input,
                                             const std::string& username,
                                             const std::string& password_hash) {
  {
    // The id is fixed at 1, the row that update_church_profile later updates.
    PR_ASSIGN(Stmt stmt,
              db.prepare("INSERT INTO church_profile (id, church_name, address, city, state, "
                         "zip_code, phone, email, default_language, date_format, logo_path) "
                         "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    PR_TRY(stmt.bind_all(trim(input.church_name), trim(input.address), trim(input.city),
                         trim(input.state), trim(input.zip_code), trim(input.phone),
                         trim(input.email), trim(input.default_language),
                         normalize_date_format(input.date_format), trim(input.logo_path)));
    PR_TRY(stmt.run());
  }
  {
    PR_ASSIGN(Stmt stmt, db.prepare("INSERT INTO users (full_name, username, password_hash, role) "
                                    "VALUES (?1, ?2, ?3, 'Admin')"));
    // The username arrives already trimmed. Only the hash is stored, never the password text.
    PR_TRY(stmt.bind_all(trim(input.full_name), username, password_hash));
    PR_TRY(stmt.run());
  }
  // The key's text becomes the savepoint's result, and create_initial_setup passes it to the
  // snapshot.
  return create_or_rotate_password_recovery_key(db);
}

// A journal in the folder of a database that holds no church belongs to an
// earlier one (its database lost, emptied or replaced): continuing it would
// chain the new church's events onto another church's. It is kept aside
// before the new church's first event; a restore of the earlier church's
// backup brings that church's own journal back with it.
Status keep_aside_an_earlier_journal(AuditJournal& journal) {
  PR_ASSIGN(auto dir, journal.lock());
  PR_ASSIGN(std::optional<std::filesystem::path> kept, set_aside_audit_journal(*dir));
  // When nothing was set aside, `kept` is empty and no warning is logged.
  if (kept) {
    log_warn("The data folder held an audit journal but no church; it was kept aside as " +
             path_display_text(*kept) + " and the new church's journal starts afresh");
  }
  return {};
}

}  // namespace

Result<bool> is_configured(AppDb& db) {
  PR_ASSIGN(auto conn, db.lock());
  return church_profile_exists(*conn);
}

Result<std::string> create_initial_setup(const InitialSetupInput& input, AppDb& db,
                                         AppSessions& sessions, AuditJournal& journal) {
  // Counted in code points, not bytes: eight "é" pass though they take 16 bytes. The password is
  // not trimmed.
  if (code_point_count(input.password) < kMinPasswordChars) {
    return fail(kSetupPasswordTooShortText);
  }
  // Hashed before the lock is taken, so the slow step does not hold the database.
  PR_ASSIGN(std::string password_hash, hash_password(input.password));
  PR_ASSIGN(auto conn, db.lock());
  // From here on, the checks and the writes run under one lock, so another setup cannot slip in
  // between them.
  PR_ASSIGN(bool accepted, legal_terms_are_accepted(*conn));
  if (!accepted) return fail(kTermsNotAcceptedText);
  PR_ASSIGN(bool configured, church_profile_exists(*conn));
  if (configured) return fail(kAlreadyConfiguredText);
  // Runs before the savepoint. If the writes later fail, the old journal stays set aside.
  PR_TRY(keep_aside_an_earlier_journal(journal));

  // The three writes commit together: a failure in any of them leaves the
  // installation unconfigured, so setup can simply be run again.
  const std::string username = trim(input.username);
  PR_TRY(close_abandoned_transaction(*conn));
  // The savepoint named "initial_setup" commits all three inserts together or none of them. Its
  // result is the recovery key.
  PR_ASSIGN(std::string key, with_savepoint(*conn, "initial_setup", [&] {
              return write_initial_setup_rows(*conn, input, username, password_hash);
            }));

  // A session is opened only after the commit, for the trimmed username with the Admin role.
  PR_ASSIGN(std::string token, open_session(sessions, username, kRoleAdmin));
  // The only call shown that passes the recovery key, so the key appears in this answer alone.
  return snapshot_json_text(*conn, username, token, key);
}

}  // namespace pennaroy
