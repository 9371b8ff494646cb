#include "admin/snapshot.h"

#include "admin/loaders.h"
#include "base/error_text.h"
#include "donations/loaders.h"
#include "funds/loaders.h"
#include "payments/loaders.h"

namespace pennaroy {
namespace {

constexpr std::string_view kSignedInUserSql =
    "SELECT full_name, username, role FROM users WHERE username = ?1 AND is_active = 1";

Result<LocalUser> load_signed_in_user(Db& db, std::string_view username) {
  PR_ASSIGN(Stmt stmt, query_row(db, kSignedInUserSql, username));
  LocalUser user;
  PR_ASSIGN(user.full_name, stmt.col_text(0));
  PR_ASSIGN(user.username, stmt.col_text(1));
  PR_ASSIGN(user.role, stmt.col_text(2));
  return user;
}

}  // namespace

Result<AppSnapshot> load_snapshot(Db& db, std::string_view username, std::string session_token) {
  AppSnapshot snap;
  PR_ASSIGN(snap.church_profile, load_church_profile(db));
  PR_ASSIGN(snap.user, load_signed_in_user(db, username));
  PR_ASSIGN(snap.donors, load_donors_from_conn(db));
  PR_ASSIGN(snap.donations, load_donations_from_conn(db));
  PR_ASSIGN(snap.expenses, load_expenses_from_conn(db));
  PR_ASSIGN(snap.internal_transfers, load_internal_transfers_from_conn(db));
  PR_ASSIGN(snap.conference_remittances, load_conference_remittances_from_conn(db));
  PR_ASSIGN(snap.conference_remittance_batches, load_conference_remittance_batches_from_conn(db));
  PR_ASSIGN(snap.funds, load_funds_from_conn(db));
  PR_ASSIGN(snap.accounts, load_accounts_from_conn(db));
  PR_ASSIGN(snap.weekly_batches, load_weekly_batches_from_conn(db));
  PR_ASSIGN(snap.departments, load_departments_from_conn(db));
  snap.session_token = std::move(session_token);
  snap.recovery_key = std::nullopt;
  return snap;
}

}  // namespace pennaroy
