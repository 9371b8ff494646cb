#include "admin/snapshot.h"

#include "admin/loaders.h"
#include "admin/records.h"
#include "base/error_text.h"
#include "base/json_write.h"
#include "store/registry.h"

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

Result<std::string> snapshot_json_text(Db& db, std::string_view username,
                                       std::string_view session_token,
                                       const std::optional<std::string>& recovery_key) {
  // The lists are the subsystems' own, assembled by the host in the answer's
  // order; with none installed the answer would lack every list, so that is
  // refused rather than answered.
  auto parts = registered_parts();
  if (parts->lists.empty()) return fail("the sign-in lists are not registered");
  PR_ASSIGN(ChurchProfile profile, load_church_profile(db));
  PR_ASSIGN(LocalUser user, load_signed_in_user(db, username));
  std::string text;
  JsonWriter w(text);
  w.begin_object().key("churchProfile");
  profile.write_json(w);
  w.key("user");
  user.write_json(w);
  w.member("sessionToken", session_token).member("recoveryKey", recovery_key);
  for (const SnapshotList& list : parts->lists) {
    w.key(list.key);
    PR_TRY(list.write(db, w));
  }
  w.end_object();
  return text;
}

}  // namespace pennaroy
