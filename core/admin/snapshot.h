#pragma once
// The sign-in snapshot: the church profile, the signed-in user, the session
// token and every list the front end works from.
#include <string>
#include <string_view>

#include "admin/records.h"
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Reads the profile, the active user named `username`, then the ten lists,
// stopping at the first failure (nothing partial is answered). The caller
// holds AppDb. `recovery_key` is left null; first-run setup fills it in.
// An unknown or inactive user name fails with "Query returned no rows".
Result<AppSnapshot> load_snapshot(Db& db, std::string_view username, std::string session_token);

}  // namespace pennaroy
