#pragma once
// Password hashing (Argon2id, PHC strings) and the in-memory limiter of
// failed sign-in and recovery attempts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/result.h"

namespace pennaroy {

// Argon2id parameters of every hash this program writes.
inline constexpr std::uint32_t kArgon2MemoryKib = 19456;
inline constexpr std::uint32_t kArgon2Passes = 2;
inline constexpr std::uint32_t kArgon2Lanes = 1;
inline constexpr std::size_t kArgon2SaltBytes = 16;
inline constexpr std::size_t kArgon2OutputBytes = 32;

// A new password must have at least this many characters (code points).
inline constexpr std::size_t kMinPasswordChars = 8;

// Bytes from the operating system's cryptographically secure random source.
Result<std::vector<unsigned char>> secure_random_bytes(std::size_t count);

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>" with a fresh random salt.
Result<std::string> hash_password(std::string_view password);

// true on a match, false on a mismatch or a string the check cannot use;
// an error text when the stored text is not a PHC string at all.
Result<bool> verify_password(std::string_view password, std::string_view stored);

// --- failed-attempt limiter ---

inline constexpr std::uint32_t kMaxFailuresBeforeLock = 4;  // the fifth failure locks
inline constexpr std::uint64_t kLockoutSeconds = 300;

inline constexpr const char* kLoginAttemptKind = "login";
inline constexpr const char* kRecoveryAttemptKind = "recovery";

// "<kind>:<name trimmed, ASCII letters lower-cased>", or "<kind>:<empty>".
std::string auth_attempt_key(std::string_view kind, std::string_view username);

// Refuses with "Too many failed attempts. Try again in {} seconds." while
// the key is locked; forgets a lock that has run out.
Status check_auth_attempt_limit(const std::string& key, AppAuthAttempts& attempts);
// Counts one failure (not while locked); the fifth locks the key for 300 s.
Status record_auth_failure(const std::string& key, AppAuthAttempts& attempts);
// Forgets the key after a success.
Status clear_auth_failures(const std::string& key, AppAuthAttempts& attempts);

}  // namespace pennaroy
