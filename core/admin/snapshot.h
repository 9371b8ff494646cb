#pragma once
// The sign-in snapshot: the church profile, the signed-in user, the session
// token and every list the front end works from, answered as JSON text.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

// Writes the snapshot as one compact JSON object: the profile, the active
// user named `username`, `session_token`, `recovery_key` (null unless given;
// only first-run setup gives it), then the lists the subsystems registered
// (store/registry.h; the host installs them in the answer's order at
// start-up), each written row by row from its statement, so a large church's lists never exist as
// records beside their text. Stops at the first failure and answers that query's error text alone:
// the text written so far is dropped, nothing partial is answered. The caller holds AppDb. An
// unknown or inactive user name fails with "Query returned no rows", and so does a church without
// its profile.
Result<std::string> snapshot_json_text(Db& db, std::string_view username,
                                       std::string_view session_token,
                                       const std::optional<std::string>& recovery_key = {});

}  // namespace pennaroy
