/*
 * Hashes passwords with Argon2id through the argon2 C library and verifies them, and keeps a count
 * of failed sign-ins for each name that can lock that name out for a while. Hashing draws a fresh
 * salt from getrandom and returns the encoded hash string. Verification first checks that string's
 * structure, picks the Argon2 variant from its identifier, and then lets the library compare. The
 * three attempt functions share the AppAuthAttempts map under its lock, keyed by auth_attempt_key:
 * check refuses a name while its lock runs, record counts failures and starts the lock, and clear
 * drops the name's entry.
 */
#include "access/passwords.h"

#include <argon2.h>
#include <sys/random.h>

#include <cerrno>
#include <limits>

#include "base/clock.h"
#include "base/error_text.h"
#include "base/utf8.h"

namespace pennaroy {

// getrandom may return fewer bytes than asked for, so it is called again for the rest; an
// interrupted call is retried, and a count of 0 returns an empty vector without calling it.
Result<std::vector<unsigned char>> secure_random_bytes(std::size_t count) {
  std::vector<unsigned char> out(count);
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t n = getrandom(out.data() + filled, count - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return out;
}

Result<std::string> hash_password(std::string_view password) {
  // Each call draws a new salt, so hashing the same password twice gives two different strings.
  PR_ASSIGN(auto salt, secure_random_bytes(kArgon2SaltBytes));
  // The buffer is sized by the library for exactly these parameters.
  std::size_t encoded_len = argon2_encodedlen(kArgon2Passes, kArgon2MemoryKib, kArgon2Lanes,
                                              kArgon2SaltBytes, kArgon2OutputBytes, Argon2_id);
  std::string encoded(encoded_len, '\0');
  int rc = argon2id_hash_encoded(kArgon2Passes, kArgon2MemoryKib, kArgon2Lanes, password.data(),
                                 password.size(), salt.data(), salt.size(), kArgon2OutputBytes,
                                 encoded.data(), encoded.size());
  if (rc != ARGON2_OK)
    return fail(std::string("password hashing failed: ") + argon2_error_message(rc));
  // The library writes a NUL-terminated string into the buffer, which may be larger than needed,
  // so the text is cut at the first NUL.
  encoded.resize(encoded.find('\0'));
  return encoded;
}

namespace {

bool is_id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool is_b64_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '+' || c == '.' || c == '-';
}

bool all_of(std::string_view s, bool (*pred)(char)) {
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

// Empty parts are kept: "a$$b" gives "a", "", "b", and an empty input gives one empty part, so the
// result is never empty and fields[0] below always exists.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

struct PhcString {
  std::string_view id;
};

// Structural check of the PHC string format:
//   $<id>[$v=<version>][$<name>=<value>(,<name>=<value>)*][$<salt>[$<hash>]]
Result<PhcString> parse_phc(std::string_view s) {
  const std::string prefix = "password hash string invalid: ";
  if (s.empty() || s.front() != '$') return fail(prefix + "missing leading `$`");
  auto fields = split(s.substr(1), '$');
  std::size_t i = 0;
  std::string_view id = fields[i++];
  if (id.empty() || id.size() > 32 || !all_of(id, is_id_char)) {
    return fail(prefix + "algorithm identifier invalid");
  }
  // An optional version field has 1 to 10 digits.
  if (i < fields.size() && fields[i].starts_with("v=")) {
    std::string_view digits = fields[i].substr(2);
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return fail(prefix + "version invalid");
    }
    ++i;
  }
  // The parameter field is recognised by the '=' it contains; each comma-separated pair needs a
  // non-empty name and a non-empty value.
  if (i < fields.size() && fields[i].find('=') != std::string_view::npos) {
    for (std::string_view pair : split(fields[i], ',')) {
      std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) return fail(prefix + "parameter without value");
      std::string_view name = pair.substr(0, eq);
      std::string_view value = pair.substr(eq + 1);
      if (name.empty() || name.size() > 32 || !all_of(name, is_id_char)) {
        return fail(prefix + "parameter name invalid");
      }
      if (value.empty() || value.size() > 64 || !all_of(value, is_b64_char)) {
        return fail(prefix + "parameter value invalid");
      }
    }
    ++i;
  }
  if (i < fields.size()) {
    std::string_view salt = fields[i++];
    // A salt must be 4 to 64 characters long.
    if (salt.size() < 4 || salt.size() > 64 || !all_of(salt, is_b64_char)) {
      return fail(prefix + "salt invalid");
    }
  }
  if (i < fields.size()) {
    std::string_view hash = fields[i++];
    // Unpadded base64 never has a length of 1 mod 4, so a hash of 5 characters is rejected.
    if (hash.empty() || hash.size() % 4 == 1 || !all_of(hash, is_b64_char)) {
      return fail(prefix + "output invalid");
    }
  }
  if (i < fields.size()) return fail(prefix + "too many fields");
  return PhcString{id};
}

}  // namespace

// A malformed string answers an error, while a well-formed string with an identifier other than
// the three Argon2 variants answers false.
Result<bool> verify_password(std::string_view password, std::string_view stored) {
  PR_ASSIGN(PhcString phc, parse_phc(stored));
  argon2_type type;
  if (phc.id == "argon2id") {
    type = Argon2_id;
  } else if (phc.id == "argon2i") {
    type = Argon2_i;
  } else if (phc.id == "argon2d") {
    type = Argon2_d;
  } else {
    return false;
  }
  // A string_view need not end in NUL, and argon2_verify reads a C string.
  std::string encoded(stored);  // NUL-terminated copy for the C interface
  return argon2_verify(encoded.c_str(), password.data(), password.size(), type) == ARGON2_OK;
}

std::string auth_attempt_key(std::string_view kind, std::string_view username) {
  // After trimming, only ASCII capitals are lowered, so ("login", "  Ada ") gives "login:ada".
  std::string name = trim(username);
  // A name that is empty after trimming gets its own fixed key.
  if (name.empty()) return std::string(kind) + ":<empty>";
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string(kind) + ":" + name;
}

namespace {

// A lock-out never lasts longer than its own length from now: after the clock
// was set back (30 days, say) the lock's end would otherwise lie that much
// further ahead, and the name would stay locked until the program restarts.
void cap_lockout(AuthAttempt& entry, std::uint64_t now) {
  // With a lockout length L, a lock ending 30 days plus L from now is pulled back to now plus L; a
  // lock already past is left alone.
  if (entry.locked_until > now && entry.locked_until - now > kLockoutSeconds)
    entry.locked_until = now + kLockoutSeconds;
}

}  // namespace

Status check_auth_attempt_limit(const std::string& key, AppAuthAttempts& attempts) {
  PR_ASSIGN(std::uint64_t now, current_unix_seconds());
  PR_ASSIGN(auto map, attempts.lock());
  auto it = map->find(key);
  if (it != map->end()) cap_lockout(it->second, now);
  // An expired lock removes the whole entry, so its failure count starts again from nothing.
  if (it != map->end() && it->second.locked_until != 0 && it->second.locked_until <= now) {
    map->erase(it);
    it = map->end();
  }
  // A lock ending at 1000 with now at 940 answers "Try again in 60 seconds."
  if (it != map->end() && now < it->second.locked_until) {
    std::uint64_t remaining = it->second.locked_until - now;
    return fail("Too many failed attempts. Try again in " + std::to_string(remaining) +
                " seconds.");
  }
  return {};
}

Status record_auth_failure(const std::string& key, AppAuthAttempts& attempts) {
  PR_ASSIGN(std::uint64_t now, current_unix_seconds());
  PR_ASSIGN(auto map, attempts.lock());
  // The first failure for a key creates its entry.
  AuthAttempt& entry = (*map)[key];
  cap_lockout(entry, now);
  // Failures while a lock runs are not counted and do not extend the lock.
  if (now < entry.locked_until) return {};
  // The first failure after a lock has expired counts as failure 1 of a new round.
  if (entry.locked_until != 0) {
    entry.failures = 1;
    entry.locked_until = 0;
    return {};
  }
  // The count stops at the largest uint32 value instead of wrapping back to 0.
  if (entry.failures < std::numeric_limits<std::uint32_t>::max()) ++entry.failures;
  // The lock starts on the failure after the limit: with a limit of 5, the sixth failure locks the
  // name.
  if (entry.failures > kMaxFailuresBeforeLock) entry.locked_until = now + kLockoutSeconds;
  return {};
}

Status clear_auth_failures(const std::string& key, AppAuthAttempts& attempts) {
  PR_ASSIGN(auto map, attempts.lock());
  // Erasing a key that is not in the map does nothing, so clearing an unknown name still succeeds.
  map->erase(key);
  return {};
}

}  // namespace pennaroy
