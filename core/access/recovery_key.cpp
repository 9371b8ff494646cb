/*
 * Makes recovery keys and reduces typed keys to the form that is hashed. Both paths go through
 * normalize_recovery_key, and the stored hash is of the key with its dashes stripped. A key typed
 * in lower case, with spaces or without dashes therefore still verifies.
 */
#include "access/recovery_key.h"

#include "access/passwords.h"

namespace pennaroy {

std::string normalize_recovery_key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    }
  }
  return out;
}

Result<std::string> create_or_rotate_password_recovery_key(Db& db) {
  PR_ASSIGN(auto bytes, secure_random_bytes(20));
  std::string key;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 4 == 0) key.push_back('-');
    // The low five bits pick one of the alphabet's 32 symbols. A dash goes before every fourth
    // symbol, so 20 bytes give "XXXX-XXXX-XXXX-XXXX-XXXX", 24 characters.
    key.push_back(RECOVERY_KEY_ALPHABET[bytes[i] & 31]);
  }
  PR_ASSIGN(std::string hash, hash_password(normalize_recovery_key(key)));
  PR_ASSIGN(Stmt stmt,
            db.prepare("INSERT OR REPLACE INTO password_recovery "
                       "(id, recovery_key_hash, created_at, updated_at, last_used_at) "
                       "VALUES (1, ?1, COALESCE((SELECT created_at FROM password_recovery "
                       "WHERE id = 1), CURRENT_TIMESTAMP), CURRENT_TIMESTAMP, NULL)"));
  PR_TRY(stmt.bind(1, hash));
  PR_TRY(stmt.run());
  return key;
}

}  // namespace pennaroy
