// The encrypted backup file's writer: the password rule and the key
// derivation both directions use, the lists of files a backup carries, and
// the sealing (JSON text -> gzip -> AES-256-GCM -> sink, in pieces, so the
// database is never held in memory in any of its forms).
#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cassert>
#include <cstring>
#include <limits>
#include <system_error>

#include "access/passwords.h"
#include "backup/backup_file.h"
#include "backup/backup_file_internal.h"
#include "backup/files.h"
#include "base/file_io.h"
#include "base/json_write.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace pennaroy {

using namespace backup_file_detail;

// Counts bytes, not characters. A password of multibyte UTF-8 characters reaches
// kMinBackupPasswordBytes with fewer characters than a plain ASCII one.
bool backup_password_long_enough(std::string_view password) {
  return password.size() >= kMinBackupPasswordBytes;
}

// The Argon2id cost settings are fixed constants, so the same password and salt always give the
// same key. That is why the salt stored unencrypted in the header is enough for the key to be
// rebuilt. `salt` must point at kBackupSaltBytes bytes.
Result<BackupKey> derive_backup_key(std::string_view password, const unsigned char* salt) {
  BackupKey key{};
  int rc = argon2id_hash_raw(kArgon2Passes, kArgon2MemoryKib, kArgon2Lanes, password.data(),
                             password.size(), salt, kBackupSaltBytes, key.data(), key.size());
  if (rc != ARGON2_OK)
    return fail(std::string("key derivation failed: ") + argon2_error_message(rc));
  return key;
}

// ---------------------------------------------------------------------------
// Collecting files

Status collect_backup_files(const fs::path& root, const fs::path& folder,
                            std::vector<BackupFileEntry>& list) {
  std::error_code ec;
  fs::file_status folder_status = fs::symlink_status(folder, ec);
  // A folder that does not exist, or whose status cannot be read, adds no entries and is not an
  // error.
  if (ec || folder_status.type() == fs::file_type::not_found) return {};
  return visit_folder(folder, [&](const fs::path& entry, fs::file_type type) -> Status {
    if (type == fs::file_type::regular) {
      // Paths are kept relative to the fixed `root` with every backslash turned into '/'. For
      // example, root /data and entry /data/logos/a.png give "logos/a.png".
      std::string relative = utf8_lossy(entry.lexically_relative(root).native());
      for (char& c : relative) {
        if (c == '\\') c = '/';
      }
      // The whole file is read into memory here. The source variant below instead defers reading
      // until sealing.
      PR_ASSIGN(std::string bytes, read_whole_file(entry));
      list.push_back({std::move(relative), std::move(bytes)});
    } else if (type == fs::file_type::directory) {
      // Recursion keeps the same `root`, so nested files still get paths relative to the top.
      // Entries that are neither regular files nor folders, links included, are skipped.
      return collect_backup_files(root, entry, list);
    }
    return {};
  });
}

namespace {

std::string relative_text(const fs::path& root, const fs::path& entry) {
  std::string relative = utf8_lossy(entry.lexically_relative(root).native());
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return relative;
}

}  // namespace

Status collect_backup_file_sources(const fs::path& root, const fs::path& folder,
                                   std::vector<BackupSourceEntry>& list) {
  std::error_code ec;
  fs::file_status folder_status = fs::symlink_status(folder, ec);
  if (ec || folder_status.type() == fs::file_type::not_found) return {};
  return visit_folder(folder, [&](const fs::path& entry, fs::file_type type) -> Status {
    if (type == fs::file_type::regular) {
      // `entry` is captured by value, so the file is opened only when the writer asks for its
      // bytes, then handed over in 64 KiB pieces.
      list.push_back({relative_text(root, entry), [entry](const ByteSink& sink) {
                        return read_file_chunks(entry, 1 << 16, sink);
                      }});
    } else if (type == fs::file_type::directory) {
      return collect_backup_file_sources(root, entry, list);
    }
    return {};
  });
}

// ---------------------------------------------------------------------------
// Writer: JSON text -> gzip -> AES-256-GCM -> sink, in pieces.

namespace {

// begin() must run once before any write(), and finish() once after the last one. The sink
// receives the magic, salt and nonce, then ciphertext as it is produced, then the GCM tag.
class Sealer {
 public:
  explicit Sealer(const ByteSink& sink) : sink_(sink) {}
  ~Sealer() {
    // Only a stream that deflateInit2 set up is released.
    if (deflating_) deflateEnd(&zs_);
  }

  Status begin(std::string_view password) {
    // A fresh salt and nonce for each backup, so two backups under one password never share a key
    // and nonce.
    PR_ASSIGN(auto salt, secure_random_bytes(kBackupSaltBytes));
    PR_ASSIGN(auto nonce, secure_random_bytes(kBackupNonceBytes));
    PR_ASSIGN(BackupKey key, derive_backup_key(password, salt.data()));
    KeyWipe wipe{key};
    // The cipher is chosen first because the GCM nonce length has to be set before the key and
    // nonce are given.
    if (cipher_.ctx == nullptr ||
        EVP_EncryptInit_ex(cipher_.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher_.ctx, EVP_CTRL_GCM_SET_IVLEN, kBackupNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(cipher_.ctx, nullptr, nullptr, key.data(), nonce.data()) != 1) {
      return fail(kCouldNotEncryptText);
    }
    // Level 6, gzip wrapper (15 + 16): no name, comment or extra field, time 0.
    int rc = deflateInit2(&zs_, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) return fail(zlib_error_text(zs_, rc));
    deflating_ = true;
    std::string header(kBackupMagic);
    header.append(reinterpret_cast<const char*>(salt.data()), salt.size());
    header.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    // The header goes out unencrypted before any ciphertext, since a reader needs the salt and
    // nonce to derive the key.
    return sink_(header);
  }

  // With Z_NO_FLUSH zlib may keep input back and produce nothing yet. Nothing is lost, because
  // finish() drains it.
  Status write(std::string_view text) { return deflate_step(text, Z_NO_FLUSH); }

  Status finish() {
    // Z_FINISH pushes out all held-back data and the gzip trailer, encrypting them before the
    // cipher is closed.
    PR_TRY(deflate_step({}, Z_FINISH));
    int len = 0;
    unsigned char tail[32];
    unsigned char tag[kBackupTagBytes];
    if (EVP_EncryptFinal_ex(cipher_.ctx, tail, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher_.ctx, EVP_CTRL_GCM_GET_TAG, kBackupTagBytes, tag) != 1) {
      return fail(kCouldNotEncryptText);
    }
    // GCM normally yields no bytes at final; any that do come are written before the tag.
    if (len > 0) PR_TRY(sink_(std::string_view(reinterpret_cast<char*>(tail), len)));
    // The tag is the last thing in the file.
    return sink_(std::string_view(reinterpret_cast<char*>(tag), sizeof tag));
  }

 private:
  Status deflate_step(std::string_view in, int flush) {
    // The stream exists only after begin(), and zlib counts its input in a
    // 32-bit uInt: the payload text comes in pieces far below that.
    assert(deflating_ && in.size() <= std::numeric_limits<uInt>::max());
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs_.avail_in = static_cast<uInt>(in.size());
    // Each round refills the 64 KiB output buffer. A normal write stops once all input is taken
    // and zlib left room in the buffer (a full buffer may mean more output is pending). A finish
    // stops only at Z_STREAM_END.
    for (;;) {
      zs_.next_out = compressed_;
      zs_.avail_out = sizeof compressed_;
      int rc = deflate(&zs_, flush);
      if (rc == Z_STREAM_ERROR) return fail(zlib_error_text(zs_, rc));
      // For example, avail_out at 1000 after deflate means 65536 - 1000 = 64536 compressed bytes
      // to encrypt.
      std::size_t produced = sizeof compressed_ - zs_.avail_out;
      if (produced > 0) PR_TRY(encrypt(compressed_, produced));
      if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0)) {
        return {};
      }
    }
  }

  Status encrypt(const unsigned char* data, std::size_t size) {
    int len = 0;
    // GCM output matches its input length, so sealed_'s 64 KiB + 32 holds any piece from
    // compressed_. The int cast is bounded by that buffer's size.
    if (EVP_EncryptUpdate(cipher_.ctx, sealed_, &len, data, static_cast<int>(size)) != 1) {
      return fail(kCouldNotEncryptText);
    }
    return sink_(std::string_view(reinterpret_cast<char*>(sealed_), static_cast<std::size_t>(len)));
  }

  // Only a reference is kept, so the sink must outlive the Sealer.
  const ByteSink& sink_;
  CipherCtx cipher_;
  z_stream zs_{};
  bool deflating_ = false;
  unsigned char compressed_[1 << 16];
  unsigned char sealed_[(1 << 16) + 32];
};

// Compact JSON writer for the payload that hands out its text in pieces.
class PayloadText {
 public:
  // The extra 1024 bytes cover the usual overshoot of one append past the flush threshold without
  // reallocating.
  explicit PayloadText(Sealer& sealer) : sealer_(sealer) { buffer_.reserve(kFlushAt + 1024); }

  Status raw(std::string_view text) {
    buffer_.append(text);
    return maybe_flush();
  }
  Status string(std::string_view text) {
    append_json_string(buffer_, text);
    return maybe_flush();
  }
  // A byte array continued over several calls: [1,2,...].
  Status bytes(std::string_view data, bool& first) {
    for (unsigned char b : data) {
      if (!first) buffer_.push_back(',');
      first = false;
      if (b >= 100) buffer_.push_back(static_cast<char>('0' + b / 100));
      if (b >= 10) buffer_.push_back(static_cast<char>('0' + b / 10 % 10));
      buffer_.push_back(static_cast<char>('0' + b % 10));
      if (buffer_.size() >= kFlushAt) PR_TRY(flush());
    }
    return {};
  }
  Status flush() {
    // The whole buffer goes to the sealer, which compresses and encrypts it before it is cleared.
    PR_TRY(sealer_.write(buffer_));
    buffer_.clear();
    return {};
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 18;
  Status maybe_flush() { return buffer_.size() >= kFlushAt ? flush() : Status{}; }
  Sealer& sealer_;
  std::string buffer_;
};

// Writes an array of {"relativePath":...,"bytes":[...]} objects. An empty list gives "[]".
Status write_entries(PayloadText& out, const std::vector<BackupSourceEntry>& entries) {
  PR_TRY(out.raw("["));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PR_TRY(out.raw(i == 0 ? "{\"relativePath\":" : ",{\"relativePath\":"));
    PR_TRY(out.string(entries[i].relative_path));
    PR_TRY(out.raw(",\"bytes\":["));
    // Reset for each entry so each byte array starts without a comma.
    bool first = true;
    PR_TRY(entries[i].bytes([&](std::string_view chunk) { return out.bytes(chunk, first); }));
    PR_TRY(out.raw("]}"));
  }
  return out.raw("]");
}

}  // namespace

Status seal_backup_payload(std::uint32_t version, std::uint64_t created_at_unix,
                           const ByteSource& database, const std::vector<BackupSourceEntry>& logos,
                           const std::vector<BackupSourceEntry>& audit_journal,
                           std::string_view password, const ByteSink& sink) {
  // The password is checked before any random bytes or key derivation are spent.
  if (!backup_password_long_enough(password)) return fail(kBackupPasswordTooShortText);
  Sealer sealer(sink);
  PR_TRY(sealer.begin(password));
  PayloadText out(sealer);
  // Keys are written in a fixed order: version, createdAtUnix, database, logos, auditJournal.
  PR_TRY(out.raw("{\"version\":" + std::to_string(version) +
                 ",\"createdAtUnix\":" + std::to_string(created_at_unix) + ",\"database\":["));
  bool first = true;
  PR_TRY(database([&](std::string_view chunk) { return out.bytes(chunk, first); }));
  PR_TRY(out.raw("],\"logos\":"));
  PR_TRY(write_entries(out, logos));
  PR_TRY(out.raw(",\"auditJournal\":"));
  PR_TRY(write_entries(out, audit_journal));
  PR_TRY(out.raw("}"));
  // Text still in the payload buffer must reach the sealer before finish(), or the end of the JSON
  // would be missing from the file.
  PR_TRY(out.flush());
  return sealer.finish();
}

Result<std::string> encrypt_backup_payload(const EncryptedBackupPayload& payload,
                                           std::string_view password) {
  // Adapts in-memory entries to byte sources. Each source refers to an entry inside `payload`,
  // which outlives the sealing call.
  auto sources = [](const std::vector<BackupFileEntry>& entries) {
    std::vector<BackupSourceEntry> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
      out.push_back({e.relative_path, [&e](const ByteSink& sink) { return sink(e.bytes); }});
    }
    return out;
  };
  // Unlike seal_backup_payload's own use, this variant gathers the whole sealed file in memory.
  std::string file;
  PR_TRY(seal_backup_payload(
      payload.version, payload.created_at_unix,
      [&](const ByteSink& sink) { return sink(payload.database); }, sources(payload.logos),
      sources(payload.audit_journal), password,
      [&](std::string_view bytes) -> Status {
        file.append(bytes);
        return {};
      }));
  return file;
}

}  // namespace pennaroy
