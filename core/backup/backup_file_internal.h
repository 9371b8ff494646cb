#pragma once
// What the backup file's writer, decryption and reader share among
// themselves: the cipher context, the key wipe and the gzip error text.
// Private to backup/: everything outside uses backup_file.h.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>

#include "backup/backup_file.h"

namespace pennaroy::backup_file_detail {

struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Wipes the key when the sealing or opening ends, whatever the path.
struct KeyWipe {
  BackupKey& key;
  ~KeyWipe() { OPENSSL_cleanse(key.data(), key.size()); }
};

inline std::string zlib_error_text(const z_stream& zs, int rc) {
  if (zs.msg != nullptr) return zs.msg;
  return std::string("gzip error: ") + zError(rc);
}

}  // namespace pennaroy::backup_file_detail
