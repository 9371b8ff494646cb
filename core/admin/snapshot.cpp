#include "admin/snapshot.h"

#include <utility>

#include "admin/loaders.h"
#include "admin/records.h"
#include "base/error_text.h"
#include "base/json_write.h"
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

// About one batch a month, a few hundred after decades: each needs a second
// statement for its lines, so they are read whole and then written.
Status write_remittance_batches_json(Db& db, JsonWriter& w) {
  PR_ASSIGN(auto batches, load_conference_remittance_batches_from_conn(db));
  write_json_list(w, batches);
  return {};
}

using ListWriter = Status (*)(Db& db, JsonWriter& w);

// The lists in the answer's order, which is also the order they are read in.
constexpr std::pair<std::string_view, ListWriter> kLists[] = {
    {"donors", write_donors_json},
    {"donations", write_donations_json},
    {"expenses", write_expenses_json},
    {"internalTransfers", write_internal_transfers_json},
    {"conferenceRemittances", write_conference_remittances_json},
    {"conferenceRemittanceBatches", write_remittance_batches_json},
    {"funds", write_funds_json},
    {"accounts", write_accounts_json},
    {"weeklyBatches", write_weekly_batches_json},
    {"departments", write_departments_json},
};

}  // namespace

Result<std::string> snapshot_json_text(Db& db, std::string_view username,
                                       std::string_view session_token,
                                       const std::optional<std::string>& recovery_key) {
  PR_ASSIGN(ChurchProfile profile, load_church_profile(db));
  PR_ASSIGN(LocalUser user, load_signed_in_user(db, username));
  std::string text;
  JsonWriter w(text);
  w.begin_object().key("churchProfile");
  profile.write_json(w);
  w.key("user");
  user.write_json(w);
  w.member("sessionToken", session_token).member("recoveryKey", recovery_key);
  for (const auto& [key, write] : kLists) {
    w.key(key);
    PR_TRY(write(db, w));
  }
  w.end_object();
  return text;
}

}  // namespace pennaroy
