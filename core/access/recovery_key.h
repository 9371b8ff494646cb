#pragma once
// The password-recovery key: 20 symbols in five groups of four, shown once
// when made; only the Argon2id hash of its normalised form is stored.
#include <string>
#include <string_view>

#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr std::string_view RECOVERY_KEY_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Keeps ASCII letters (upper-cased) and ASCII digits; drops everything else.
std::string normalize_recovery_key(std::string_view text);

// Makes a new key, stores the hash of its normalised form in the one
// password_recovery row (keeping the row's first created_at) and answers the
// key in display form. The caller holds AppDb; no savepoint of its own.
Result<std::string> create_or_rotate_password_recovery_key(Db& db);

}  // namespace pennaroy
