/*
 * Writes and reads the password-protected backup file: a JSON payload, gzip-compressed, then
 * sealed with AES-256-GCM under an Argon2id key, behind a header of magic, salt and nonce. On the
 * writing side, seal_backup_payload drives PayloadText, which feeds Sealer, which feeds the
 * caller's sink, and it pulls database and file bytes from sources only as it needs them. Reading
 * runs the other way. open_sealed streams out plaintext and checks the tag only at the end.
 * decompress_bytes or InflateBuf inflates that plaintext, and PayloadSax parses the JSON event by
 * event into a PayloadReceiver. The collect_* functions turn a folder tree into entries whose
 * paths are relative to a root.
 */
#include "backup/backup_file.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <optional>
#include <streambuf>
#include <system_error>

#include <nlohmann/json.hpp>

#include "access/passwords.h"
#include "backup/files.h"
#include "base/args.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/json_write.h"
#include "base/utf8.h"

namespace fs = std::filesystem;

namespace pennaroy {

bool backup_password_long_enough(std::string_view password) {
  return password.size() >= kMinBackupPasswordBytes;
}

// Argon2id with the fixed pass, memory and lane constants; `salt` must point at kBackupSaltBytes
// bytes. The same password and salt always give the same key, which is how the reader rebuilds the
// writer's key from the header.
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
  // A folder that is missing, or whose status cannot be read, adds nothing and is not an error.
  if (ec || folder_status.type() == fs::file_type::not_found) return {};
  return visit_folder(folder, [&](const fs::path& entry, fs::file_type type) -> Status {
    if (type == fs::file_type::regular) {
      // The path is made relative to `root`, not to `folder`, so entries from nested folders keep
      // their subfolder prefix. Backslashes become '/' so the stored path has one form on every
      // platform.
      std::string relative = utf8_lossy(entry.lexically_relative(root).native());
      for (char& c : relative) {
        if (c == '\\') c = '/';
      }
      // Reads the whole file into memory now; collect_backup_file_sources below defers the read
      // instead.
      PR_ASSIGN(std::string bytes, read_whole_file(entry));
      list.push_back({std::move(relative), std::move(bytes)});
    } else if (type == fs::file_type::directory) {
      // Recursion carries the same `root` and `list`, so the whole tree lands flat in one vector.
      return collect_backup_files(root, entry, list);
    }
    return {};
  });
}

namespace {

// Same conversion as in collect_backup_files: lossy UTF-8, relative to `root`, with '/'
// separators.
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
      // Nothing is read here: the lambda keeps its own copy of the path and reads the file in 64
      // KiB chunks only when the sealer asks for its bytes.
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

// Owns one OpenSSL cipher context. `ctx` may be null if allocation failed, so every user checks it
// before the first EVP call.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Wipes the key when the sealing or opening ends, whatever the path.
struct KeyWipe {
  BackupKey& key;
  // OPENSSL_cleanse is used so the wipe is not optimised away as a dead store.
  ~KeyWipe() { OPENSSL_cleanse(key.data(), key.size()); }
};

// Prefers zlib's own message on the stream and falls back to the generic text for the return code.
std::string zlib_error_text(const z_stream& zs, int rc) {
  if (zs.msg != nullptr) return zs.msg;
  return std::string("gzip error: ") + zError(rc);
}

// Compresses and encrypts a stream in one pass. begin must succeed first, then any number of write
// calls, then exactly one finish, which emits the GCM tag last. Every output byte goes straight to
// `sink_` in the order produced.
class Sealer {
 public:
  explicit Sealer(const ByteSink& sink) : sink_(sink) {}
  ~Sealer() {
    if (deflating_) deflateEnd(&zs_);
  }

  // A fresh random salt and nonce are drawn for every file, so the same password never reuses a
  // key and nonce pair.
  Status begin(std::string_view password) {
    PR_ASSIGN(auto salt, secure_random_bytes(kBackupSaltBytes));
    PR_ASSIGN(auto nonce, secure_random_bytes(kBackupNonceBytes));
    PR_ASSIGN(BackupKey key, derive_backup_key(password, salt.data()));
    KeyWipe wipe{key};
    if (cipher_.ctx == nullptr ||
        EVP_EncryptInit_ex(cipher_.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher_.ctx, EVP_CTRL_GCM_SET_IVLEN, kBackupNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(cipher_.ctx, nullptr, nullptr, key.data(), nonce.data()) != 1) {
      return fail(kCouldNotEncryptText);
    }
    // Level 6, gzip wrapper (15 + 16): no name, comment or extra field, time 0.
    int rc = deflateInit2(&zs_, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) return fail(zlib_error_text(zs_, rc));
    // Set only once deflateInit2 succeeded, so the destructor calls deflateEnd only on a stream
    // that exists.
    deflating_ = true;
    // Header layout: magic, then salt, then nonce. open_sealed reads the salt at offset 4 and the
    // nonce right after it.
    std::string header(kBackupMagic);
    header.append(reinterpret_cast<const char*>(salt.data()), salt.size());
    header.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    return sink_(header);
  }

  // Each call may emit zero or more ciphertext pieces, depending on how much deflate chose to
  // output.
  Status write(std::string_view text) { return deflate_step(text, Z_NO_FLUSH); }

  Status finish() {
    // Z_FINISH drains deflate and writes the gzip trailer before the cipher is closed.
    PR_TRY(deflate_step({}, Z_FINISH));
    int len = 0;
    unsigned char tail[32];
    unsigned char tag[kBackupTagBytes];
    if (EVP_EncryptFinal_ex(cipher_.ctx, tail, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher_.ctx, EVP_CTRL_GCM_GET_TAG, kBackupTagBytes, tag) != 1) {
      return fail(kCouldNotEncryptText);
    }
    if (len > 0) PR_TRY(sink_(std::string_view(reinterpret_cast<char*>(tail), len)));
    // The tag goes after all ciphertext, so a reader finds it in the last kBackupTagBytes of the
    // file.
    return sink_(std::string_view(reinterpret_cast<char*>(tag), sizeof tag));
  }

 private:
  // Runs deflate until it has nothing more to give for this input, encrypting each full or partial
  // 64 KiB block of compressed output as it appears.
  Status deflate_step(std::string_view in, int flush) {
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs_.avail_in = static_cast<uInt>(in.size());
    for (;;) {
      zs_.next_out = compressed_;
      zs_.avail_out = sizeof compressed_;
      int rc = deflate(&zs_, flush);
      if (rc == Z_STREAM_ERROR) return fail(zlib_error_text(zs_, rc));
      std::size_t produced = sizeof compressed_ - zs_.avail_out;
      if (produced > 0) PR_TRY(encrypt(compressed_, produced));
      // Without Z_FINISH, stop once all input is taken and deflate left room in the buffer; a full
      // buffer means more output may be pending. With Z_FINISH, loop until Z_STREAM_END.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0)) {
        return {};
      }
    }
  }

  // In GCM each EncryptUpdate returns as many bytes as it took in, so `sealed_` needs only the
  // input size plus some slack.
  Status encrypt(const unsigned char* data, std::size_t size) {
    int len = 0;
    if (EVP_EncryptUpdate(cipher_.ctx, sealed_, &len, data, static_cast<int>(size)) != 1) {
      return fail(kCouldNotEncryptText);
    }
    return sink_(std::string_view(reinterpret_cast<char*>(sealed_), static_cast<std::size_t>(len)));
  }

  // A reference: the ByteSink passed in must outlive the Sealer.
  const ByteSink& sink_;
  CipherCtx cipher_;
  z_stream zs_{};
  bool deflating_ = false;
  // About 128 KiB of arrays in total, so a Sealer is large for the stack.
  unsigned char compressed_[1 << 16];
  unsigned char sealed_[(1 << 16) + 32];
};

// Compact JSON writer for the payload that hands out its text in pieces.
class PayloadText {
 public:
  // Flushing happens only after an append, so the buffer can go past kFlushAt by one append; the
  // reserve gives it room for that.
  explicit PayloadText(Sealer& sealer) : sealer_(sealer) { buffer_.reserve(kFlushAt + 1024); }

  // Appended unescaped, so callers pass only ready-made JSON syntax.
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
    // Writes each byte as a decimal number with no leading zeros. For example, 205 gives '2', then
    // 205/10%10 = 0 gives '0', then '5'; 7 gives just "7".
    for (unsigned char b : data) {
      // `first` belongs to the caller and lives across calls, so one JSON array can span many
      // chunks without a stray leading comma.
      if (!first) buffer_.push_back(',');
      first = false;
      if (b >= 100) buffer_.push_back(static_cast<char>('0' + b / 100));
      if (b >= 10) buffer_.push_back(static_cast<char>('0' + b / 10 % 10));
      buffer_.push_back(static_cast<char>('0' + b % 10));
      // Checked per byte, because a single chunk can expand to nearly four times its size in text.
      if (buffer_.size() >= kFlushAt) PR_TRY(flush());
    }
    return {};
  }
  // Hands the whole buffer to the sealer even if it is below kFlushAt; the final flush relies on
  // this.
  Status flush() {
    PR_TRY(sealer_.write(buffer_));
    buffer_.clear();
    return {};
  }

 private:
  // 256 KiB of JSON text per write to the sealer.
  static constexpr std::size_t kFlushAt = 1 << 18;
  Status maybe_flush() { return buffer_.size() >= kFlushAt ? flush() : Status{}; }
  Sealer& sealer_;
  std::string buffer_;
};

// Emits [{"relativePath":"...","bytes":[...]},...]. Each entry's bytes are pulled from its source
// only while that entry's array is open.
Status write_entries(PayloadText& out, const std::vector<BackupSourceEntry>& entries) {
  PR_TRY(out.raw("["));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PR_TRY(out.raw(i == 0 ? "{\"relativePath\":" : ",{\"relativePath\":"));
    PR_TRY(out.string(entries[i].relative_path));
    PR_TRY(out.raw(",\"bytes\":["));
    bool first = true;
    PR_TRY(entries[i].bytes([&](std::string_view chunk) { return out.bytes(chunk, first); }));
    PR_TRY(out.raw("]}"));
  }
  return out.raw("]");
}

}  // namespace

// Builds {"version":..,"createdAtUnix":..,"database":[..],"logos":[..],"auditJournal":[..]} and
// streams it through the sealer. Sink output is partial if any step fails, so a caller writing a
// file has to discard it on error.
Status seal_backup_payload(std::uint32_t version, std::uint64_t created_at_unix,
                           const ByteSource& database, const std::vector<BackupSourceEntry>& logos,
                           const std::vector<BackupSourceEntry>& audit_journal,
                           std::string_view password, const ByteSink& sink) {
  // Checked before begin, so a short password never reaches key derivation and nothing is written
  // to the sink.
  if (!backup_password_long_enough(password)) return fail(kBackupPasswordTooShortText);
  Sealer sealer(sink);
  PR_TRY(sealer.begin(password));
  PayloadText out(sealer);
  PR_TRY(out.raw("{\"version\":" + std::to_string(version) +
                 ",\"createdAtUnix\":" + std::to_string(created_at_unix) + ",\"database\":["));
  bool first = true;
  PR_TRY(database([&](std::string_view chunk) { return out.bytes(chunk, first); }));
  PR_TRY(out.raw("],\"logos\":"));
  PR_TRY(write_entries(out, logos));
  PR_TRY(out.raw(",\"auditJournal\":"));
  PR_TRY(write_entries(out, audit_journal));
  PR_TRY(out.raw("}"));
  // Pushes out the last part of the text, which is below kFlushAt, before finish closes the gzip
  // stream and writes the tag.
  PR_TRY(out.flush());
  return sealer.finish();
}

// Adapts in-memory entries to the streaming writer and collects the sealed bytes into one string.
Result<std::string> encrypt_backup_payload(const EncryptedBackupPayload& payload,
                                           std::string_view password) {
  auto sources = [](const std::vector<BackupFileEntry>& entries) {
    std::vector<BackupSourceEntry> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
      // Captures `e` by reference: the payload's entries must stay alive until seal_backup_payload
      // returns.
      out.push_back({e.relative_path, [&e](const ByteSink& sink) { return sink(e.bytes); }});
    }
    return out;
  };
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

// ---------------------------------------------------------------------------
// Reader

Result<std::string> decompress_bytes(std::string_view gzip) {
  z_stream zs{};
  // 15 + 16 selects the largest window with gzip header and trailer decoding, matching what Sealer
  // writes.
  int rc = inflateInit2(&zs, 15 + 16);
  if (rc != Z_OK) return fail(zlib_error_text(zs, rc));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  // Cast to uInt: the whole input is given to zlib in one piece.
  zs.avail_in = static_cast<uInt>(gzip.size());
  std::string out;
  unsigned char buffer[32 * 1024];
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    // Output is appended even on the step that ends the stream, so the last block is never lost.
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    // Z_BUF_ERROR with a fresh, empty output buffer means inflate had no input left before the
    // stream ended, so the gzip data was cut short.
    std::string text =
        rc == Z_BUF_ERROR ? std::string("unexpected end of file") : zlib_error_text(zs, rc);
    inflateEnd(&zs);
    return fail(text);
  }
  inflateEnd(&zs);
  return out;
}

namespace {

// AES-256-GCM over the sealed part, piece by piece: `sink` gets the
// plaintext as it comes, and only a verified tag makes the result a success.
// The caller must not trust what the sink received before that.
Status open_sealed(const unsigned char* header, std::string_view password,
                   std::uint64_t sealed_size,
                   const std::function<Status(unsigned char*, std::size_t)>& read_exact,
                   const std::function<Status(const unsigned char*, std::size_t)>& sink) {
  // The salt sits right after the 4-byte magic; the key is derived before the size check below, so
  // a wrong password and a short file cost the same derivation.
  PR_ASSIGN(BackupKey key, derive_backup_key(password, header + 4));
  KeyWipe wipe{key};
  // The tag alone takes kBackupTagBytes, so a smaller sealed part cannot be valid.
  if (sealed_size < kBackupTagBytes) return fail(kCouldNotDecryptText);
  // The ciphertext body is everything before the trailing tag. For example, sealed_size 150000
  // with a 16-byte tag gives a body of 149984, read as 65536, 65536 and 18912.
  std::uint64_t body = sealed_size - kBackupTagBytes;
  CipherCtx cipher;
  bool ok =
      cipher.ctx != nullptr &&
      EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, kBackupNonceBytes, nullptr) == 1 &&
      EVP_DecryptInit_ex(cipher.ctx, nullptr, nullptr, key.data(), header + 4 + kBackupSaltBytes) ==
          1;
  if (!ok) return fail(kCouldNotDecryptText);
  std::vector<unsigned char> in(1 << 16);
  std::vector<unsigned char> out((1 << 16) + 32);
  std::uint64_t done = 0;
  while (done < body) {
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(body - done, in.size()));
    // `read_exact` is driven strictly in order (body pieces, then the tag), so a caller's reader
    // can keep a running offset.
    PR_TRY(read_exact(in.data(), piece));
    int len = 0;
    if (EVP_DecryptUpdate(cipher.ctx, out.data(), &len, in.data(), static_cast<int>(piece)) != 1) {
      return fail(kCouldNotDecryptText);
    }
    if (len > 0) PR_TRY(sink(out.data(), static_cast<std::size_t>(len)));
    done += piece;
  }
  unsigned char tag[kBackupTagBytes];
  PR_TRY(read_exact(tag, sizeof tag));
  int tail = 0;
  // The tag must be set before DecryptFinal_ex, which is where GCM compares it; any mismatch, from
  // a wrong password or damaged bytes, gives the same error text.
  if (EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, kBackupTagBytes, tag) != 1 ||
      EVP_DecryptFinal_ex(cipher.ctx, out.data(), &tail) != 1) {
    return fail(kCouldNotDecryptText);
  }
  // GCM normally yields nothing here, but any final bytes still reach the sink.
  if (tail > 0) PR_TRY(sink(out.data(), static_cast<std::size_t>(tail)));
  return {};
}

}  // namespace

Result<EncryptedBackupPayload> decrypt_backup_payload(std::string_view file,
                                                      std::string_view password) {
  // At least one byte must follow the header; the magic is compared before any key work.
  if (file.size() <= kBackupHeaderBytes || file.substr(0, 4) != kBackupMagic) {
    return fail(kNotABackupFileText);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  std::string gzip;
  // The plaintext is smaller than the file, so one reserve avoids regrowth.
  gzip.reserve(file.size());
  std::size_t at = kBackupHeaderBytes;
  Status opened = open_sealed(
      bytes, password, file.size() - kBackupHeaderBytes,
      [&](unsigned char* to, std::size_t n) -> Status {
        // Copies straight out of `file`, advancing `at` from the end of the header.
        std::memcpy(to, bytes + at, n);
        at += n;
        return {};
      },
      [&](const unsigned char* from, std::size_t n) -> Status {
        gzip.append(reinterpret_cast<const char*>(from), n);
        return {};
      });
  // The partly decrypted data is wiped before the error is returned, since it was never
  // authenticated.
  if (!opened) {
    OPENSSL_cleanse(gzip.data(), gzip.size());
    return fail(opened.error());
  }
  PR_ASSIGN(std::string json, decompress_bytes(gzip));
  return parse_backup_payload(json);
}

// Streams the plaintext (the gzip stream) into `out_fd` and returns how many bytes it wrote. On
// failure, `out_fd` may already hold bytes that were never authenticated.
Result<std::uint64_t> decrypt_backup_file_to(int file_fd, std::string_view password, int out_fd) {
  struct stat st {};
  if (::fstat(file_fd, &st) != 0) return fail(io_error_text(errno));
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  unsigned char header[kBackupHeaderBytes];
  // Shared by the header read and open_sealed's reads: pread never moves the descriptor's own
  // position, so this offset alone tracks progress.
  off_t offset = 0;
  // Retries on EINTR and loops over short reads until exactly `n` bytes arrive.
  auto read_exact = [&](unsigned char* to, std::size_t n) -> Status {
    while (n > 0) {
      ssize_t got = ::pread(file_fd, to, n, offset);
      if (got < 0) {
        if (errno == EINTR) continue;
        return fail(io_error_text(errno));
      }
      // The file shrank while it was read: as damaged as a truncated one.
      if (got == 0) return fail(kCouldNotDecryptText);
      to += got;
      n -= static_cast<std::size_t>(got);
      offset += got;
    }
    return {};
  };
  // The size comes from fstat taken before any read; a file that later shrinks is caught by the
  // zero-byte read above.
  if (size <= kBackupHeaderBytes) return fail(kNotABackupFileText);
  // Leaves `offset` at the end of the header, where the sealed part starts.
  PR_TRY(read_exact(header, sizeof header));
  if (std::string_view(reinterpret_cast<char*>(header), 4) != kBackupMagic) {
    return fail(kNotABackupFileText);
  }
  std::uint64_t written = 0;
  PR_TRY(open_sealed(header, password, size - kBackupHeaderBytes, read_exact,
                     [&](const unsigned char* from, std::size_t n) -> Status {
                       written += n;
                       return write_all(out_fd,
                                        std::string_view(reinterpret_cast<const char*>(from), n));
                     }));
  return written;
}

// ---------------------------------------------------------------------------
// The payload's JSON reader, event by event, so that a byte array never
// becomes a tree of JSON numbers in memory: what it reads goes to a
// PayloadReceiver as it comes.

namespace {

using json = nlohmann::json;

// Type names used in error texts, so messages read the same whichever top-level form the JSON
// takes.
constexpr const char* kPayloadName = "struct EncryptedBackupPayload";
constexpr const char* kEntryName = "struct BackupFileEntry";
constexpr const char* kPayloadFields[] = {"version", "createdAtUnix", "database", "logos",
                                          "auditJournal"};
constexpr const char* kEntryFields[] = {"relativePath", "bytes"};
// No payload nests deeper than 4; a bound keeps a hostile "[[[[..." from
// growing the reader's stack without end.
constexpr std::size_t kMaxDepth = 64;
// Decoded bytes are handed to the receiver in batches of up to 64 KiB.
constexpr std::size_t kByteBatch = 1 << 16;

// SAX handler for nlohmann::json::sax_parse. A stack of frames records what each open container
// is, and each callback returns false to stop the parse, leaving the reason in `error`. A record
// may be a JSON object with named fields or an array with its fields in order. Unknown object keys
// are skipped, including whole nested containers.
class PayloadSax {
 public:
  explicit PayloadSax(PayloadReceiver& receiver) : receiver_(receiver) {}
  // Filled from the version and createdAtUnix fields; every other field goes to the receiver.
  PayloadHeader header;
  std::string error;

  bool null() { return scalar(json(nullptr)); }
  bool boolean(bool v) { return scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return scalar(json(v)); }
  // A number from 0 to 255 inside a byte array goes straight to the batch without building a json
  // value.
  bool number_unsigned(json::number_unsigned_t v) {
    // The hot path: one element of a byte array.
    if (!frames_.empty() && frames_.back().kind == Kind::ByteArr && v <= 255) {
      return push_byte(static_cast<char>(v));
    }
    return scalar(json(v));
  }
  bool number_float(json::number_float_t v, const json::string_t&) { return scalar(json(v)); }
  bool string(json::string_t& v) { return scalar(json(std::move(v))); }
  bool binary(json::binary_t&) { return refuse("invalid type: bytes"); }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }

  // An unknown key leaves `field` at -1, so its value is skipped. A known key seen twice is
  // refused.
  bool key(json::string_t& k) {
    Frame& f = frames_.back();
    if (f.kind == Kind::Skip) return true;
    const char* const* names = f.kind == Kind::PayloadObj ? kPayloadFields : kEntryFields;
    std::size_t count = f.kind == Kind::PayloadObj ? 5 : 2;
    f.field = -1;
    for (std::size_t i = 0; i < count; ++i) {
      if (k == names[i]) f.field = static_cast<int>(i);
    }
    if (f.field >= 0) {
      if (f.seen[f.field]) return refuse("duplicate field `" + k + "`");
      f.seen[f.field] = true;
    }
    return true;
  }

  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Keeps an earlier refusal of this handler over the parser's own message.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (error.empty()) error = ex.what();
    return false;
  }

 private:
  // Top is never pushed and only appears in switch defaults. Skip marks a container under an
  // ignored key, with all of its contents ignored.
  enum class Kind { Top, PayloadObj, PayloadArr, ByteArr, EntryList, EntryObj, EntryArr, Skip };
  // One open container. PayloadObj and EntryObj use `seen` to catch missing and duplicate fields;
  // the array kinds use `field` as the next position.
  struct Frame {
    Kind kind;
    int field = -1;  // object: the field of the pending value; array: next index
    bool seen[5] = {false, false, false, false, false};
    bool entry_bytes = false;             // ByteArr: of an entry (else the database)
    BackupList list = BackupList::Logos;  // EntryList, EntryObj, EntryArr
    std::string path{};                   // EntryObj, EntryArr: the relativePath read so far
  };

  // Only the first reason is kept, since later callbacks may fail as a result of it.
  bool refuse(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }
  bool check(const Status& st) { return st ? true : refuse(st.error()); }
  static std::string invalid_type(const std::string& found, const char* expected) {
    return "invalid type: " + found + ", expected " + expected;
  }

  bool push_byte(char b) {
    pending_.push_back(b);
    // Sends the batch once it reaches kByteBatch; otherwise it keeps collecting.
    return pending_.size() < kByteBatch || flush_bytes();
  }
  bool flush_bytes() {
    if (pending_.empty()) return true;
    // Uses the top frame, so it must run while the ByteArr frame is still on the stack.
    bool entry = frames_.back().entry_bytes;
    Status st = entry ? receiver_.entry_bytes(pending_) : receiver_.database_bytes(pending_);
    pending_.clear();
    return check(st);
  }

  // Which field of which record the next value fills; -1 when it is ignored.
  // For arrays, the position advances.
  int slot(Frame& f) {
    // Post-increment: array elements fill fields 0, 1, 2... in turn. An object's pending field is
    // used once and reset, so each key maps to one value.
    if (f.kind == Kind::PayloadArr || f.kind == Kind::EntryArr) return f.field++;
    int field = f.field;
    f.field = -1;
    return field;
  }

  // `field` must be in range: 0 to 4 for the payload and 0 to 1 for an entry, which callers check
  // before calling.
  static const char* expected_for(bool payload, int field) {
    if (payload) {
      static const char* what[] = {"u32", "u64", "a sequence", "a sequence", "a sequence"};
      return what[field];
    }
    return field == 0 ? "a string" : "a sequence";
  }

  bool too_long(bool payload) {
    return refuse(std::string("invalid length, expected ") + (payload ? kPayloadName : kEntryName) +
                  (payload ? " with 5 elements" : " with 2 elements"));
  }

  // Places one non-container value by the top frame's kind: a byte, the version, the time or an
  // entry path; anything else is refused with a typed message.
  bool scalar(json v) {
    if (frames_.empty()) return refuse(invalid_type(describe_json_value(v), kPayloadName));
    Frame& f = frames_.back();
    switch (f.kind) {
      case Kind::Skip: return true;
      case Kind::ByteArr: {
        // A negative number arrives as number_integer and gets the "invalid value" text; a float
        // or string gets "invalid type".
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 255) {
          return push_byte(static_cast<char>(v.get<std::uint64_t>()));
        }
        if (v.is_number_integer()) {
          return refuse("invalid value: " + describe_json_value(v) + ", expected u8");
        }
        return refuse(invalid_type(describe_json_value(v), "u8"));
      }
      case Kind::EntryList: return refuse(invalid_type(describe_json_value(v), kEntryName));
      case Kind::PayloadObj:
      case Kind::PayloadArr: {
        int field = slot(f);
        // The value of an unknown key is ignored.
        if (field < 0) return true;
        if (field >= 5) return too_long(true);
        if (field == 0 || field == 1) {
          // The version must fit u32 and the time u64. For example, version 4294967296 is an
          // unsigned integer but above the u32 maximum, so it falls to "invalid value".
          std::uint64_t max = field == 0 ? std::numeric_limits<std::uint32_t>::max()
                                         : std::numeric_limits<std::uint64_t>::max();
          if (v.is_number_unsigned() && v.get<std::uint64_t>() <= max) {
            if (field == 0)
              header.version = static_cast<std::uint32_t>(v.get<std::uint64_t>());
            else
              header.created_at_unix = v.get<std::uint64_t>();
            return true;
          }
          if (v.is_number_integer()) {
            return refuse("invalid value: " + describe_json_value(v) + ", expected " +
                          expected_for(true, field));
          }
        }
        return refuse(invalid_type(describe_json_value(v), expected_for(true, field)));
      }
      case Kind::EntryObj:
      case Kind::EntryArr: {
        int field = slot(f);
        if (field < 0) return true;
        if (field >= 2) return too_long(false);
        // Only field 0 (relativePath) is a scalar; the bytes field must be an array.
        if (field == 0 && v.is_string()) {
          f.path = v.get<std::string>();
          return true;
        }
        return refuse(invalid_type(describe_json_value(v), expected_for(false, field)));
      }
      case Kind::Top: break;
    }
    return refuse(invalid_type(describe_json_value(v), kPayloadName));
  }

  // Bounds the stack at kMaxDepth frames; the root frame is pushed directly in open and is not
  // counted against this check.
  bool push(Frame f) {
    if (frames_.size() >= kMaxDepth) return refuse("the backup's data is nested too deeply");
    frames_.push_back(std::move(f));
    return true;
  }

  // Opens a container and decides its frame. The first container becomes the payload record, and
  // containers appear only at the database, logos, auditJournal and entry bytes positions.
  bool open(bool object) {
    const char* found = object ? "map" : "sequence";
    if (frames_.empty()) {
      frames_.push_back({object ? Kind::PayloadObj : Kind::PayloadArr});
      if (!object) frames_.back().field = 0;
      return true;
    }
    Frame& f = frames_.back();
    switch (f.kind) {
      case Kind::Skip: return push({Kind::Skip});
      case Kind::ByteArr: return refuse(invalid_type(found, "u8"));
      // Each element of a logos or auditJournal list starts an entry at the receiver now; its path
      // is delivered only at close, since in object form it may come after the bytes.
      case Kind::EntryList: {
        BackupList list = f.list;
        if (!check(receiver_.begin_entry(list))) return false;
        Frame entry{object ? Kind::EntryObj : Kind::EntryArr};
        entry.list = list;
        if (!object) entry.field = 0;
        return push(std::move(entry));
      }
      case Kind::PayloadObj:
      case Kind::PayloadArr: {
        int field = slot(f);
        if (field < 0) return push({Kind::Skip});
        if (field >= 5) return too_long(true);
        // Fields 0 and 1 are numbers and fields 2 to 4 are arrays, so a map anywhere here is the
        // wrong type.
        if (object || field < 2) return refuse(invalid_type(found, expected_for(true, field)));
        if (field == 2) {
          // The receiver learns of the database before its first batch arrives.
          if (!check(receiver_.begin_database())) return false;
          return push({Kind::ByteArr});
        }
        Frame list{Kind::EntryList};
        list.list = field == 3 ? BackupList::Logos : BackupList::AuditJournal;
        return push(std::move(list));
      }
      case Kind::EntryObj:
      case Kind::EntryArr: {
        int field = slot(f);
        if (field < 0) return push({Kind::Skip});
        if (field >= 2) return too_long(false);
        // An entry's only container field is bytes (field 1).
        if (object || field == 0) return refuse(invalid_type(found, expected_for(false, field)));
        Frame bytes{Kind::ByteArr};
        bytes.entry_bytes = true;
        return push(std::move(bytes));
      }
      case Kind::Top: break;
    }
    return refuse(invalid_type(found, kPayloadName));
  }

  // Pops a frame and checks that the record it closes is complete.
  bool close() {
    // The last partial batch must go out before the frame carrying `entry_bytes` is popped.
    if (frames_.back().kind == Kind::ByteArr && !flush_bytes()) return false;
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    switch (f.kind) {
      case Kind::PayloadObj:
        // Only the first four fields are required: auditJournal may be absent.
        for (int i = 0; i < 4; ++i) {
          if (!f.seen[i]) return refuse(std::string("missing field `") + kPayloadFields[i] + "`");
        }
        return true;
      case Kind::PayloadArr:
        // In array form `field` counts the elements, and fewer than four are refused.
        if (f.field < 4) {
          return refuse("invalid length " + std::to_string(f.field) + ", expected " + kPayloadName +
                        " with 5 elements");
        }
        return true;
      case Kind::EntryObj:
        for (int i = 0; i < 2; ++i) {
          if (!f.seen[i]) return refuse(std::string("missing field `") + kEntryFields[i] + "`");
        }
        // end_entry closes what begin_entry opened in open(), now that the path is known.
        return check(receiver_.end_entry(std::move(f.path)));
      case Kind::EntryArr:
        if (f.field < 2) {
          return refuse("invalid length " + std::to_string(f.field) + ", expected " + kEntryName +
                        " with 2 elements");
        }
        return check(receiver_.end_entry(std::move(f.path)));
      default: return true;
    }
  }

  PayloadReceiver& receiver_;
  std::vector<Frame> frames_;
  std::string pending_;
};

// Fills an EncryptedBackupPayload in memory.
class MemoryReceiver : public PayloadReceiver {
 public:
  EncryptedBackupPayload payload;
  // Clearing keeps a database that is seen once from being appended to earlier contents.
  Status begin_database() override {
    payload.database.clear();
    return {};
  }
  Status database_bytes(std::string_view bytes) override {
    payload.database.append(bytes);
    return {};
  }
  // Chooses the list for this entry and appends a blank entry; entry_bytes and end_entry then fill
  // its back.
  Status begin_entry(BackupList list) override {
    current_ = list == BackupList::Logos ? &payload.logos : &payload.audit_journal;
    current_->push_back({});
    return {};
  }
  Status entry_bytes(std::string_view bytes) override {
    current_->back().bytes.append(bytes);
    return {};
  }
  Status end_entry(std::string relative_path) override {
    current_->back().relative_path = std::move(relative_path);
    return {};
  }

 private:
  std::vector<BackupFileEntry>* current_ = nullptr;
};

// The inflated text of the gzip stream in `fd`, as a stream buffer the JSON
// reader pulls from. It stops at the ceiling, and refuses a JSON text
// (string) longer than kMaxTextBytes, since the reader holds each whole:
// so memory stays bounded whatever the stream holds.
class InflateBuf : public std::streambuf {
 public:
  // 1 MiB: the longest JSON string allowed, counted before unescaping.
  static constexpr std::size_t kMaxTextBytes = 1 << 20;

  // A failed inflateInit2 is reported through error(), which the caller checks before reading.
  InflateBuf(int fd, std::uint64_t ceiling, std::string ceiling_text)
      : fd_(fd), ceiling_(ceiling), ceiling_text_(std::move(ceiling_text)) {
    int rc = inflateInit2(&zs_, 15 + 16);
    if (rc != Z_OK)
      error_ = zlib_error_text(zs_, rc);
    else
      inflating_ = true;
  }
  ~InflateBuf() override {
    if (inflating_) inflateEnd(&zs_);
  }
  const std::string& error() const { return error_; }
  // zlib's running count of bytes inflated so far.
  std::uint64_t inflated() const { return zs_.total_out; }

 protected:
  // Refills the get area with the next run of inflated text. Every failure is stored in `error_`
  // and shows up to the parser only as end of input, so callers must check error() after parsing.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Once an error is stored or the stream has ended, every later call gives end of input.
    if (!error_.empty() || ended_) return traits_type::eof();
    std::size_t produced = 0;
    // Inflate may consume input without producing output, so it is repeated until it yields bytes
    // or ends.
    while (produced == 0) {
      // A zero-byte read sets `input_done_` and passes an empty input, letting inflate report
      // truncation.
      if (zs_.avail_in == 0 && !input_done_) {
        ssize_t n = ::read(fd_, in_, sizeof in_);
        if (n < 0) {
          if (errno == EINTR) continue;
          error_ = io_error_text(errno);
          return traits_type::eof();
        }
        if (n == 0) input_done_ = true;
        zs_.next_in = reinterpret_cast<Bytef*>(in_);
        zs_.avail_in = static_cast<uInt>(n);
      }
      zs_.next_out = reinterpret_cast<Bytef*>(out_);
      zs_.avail_out = sizeof out_;
      int rc = inflate(&zs_, Z_NO_FLUSH);
      produced = sizeof out_ - zs_.avail_out;
      // Checked after every step, so memory never grows more than one 64 KiB block past the
      // ceiling.
      if (zs_.total_out > ceiling_) {
        error_ = ceiling_text_;
        return traits_type::eof();
      }
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      // No input left, none to come and no progress: the gzip stream was cut short.
      if (rc == Z_BUF_ERROR && input_done_ && zs_.avail_in == 0 && produced == 0) {
        error_ = "unexpected end of file";
        return traits_type::eof();
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        error_ = zlib_error_text(zs_, rc);
        return traits_type::eof();
      }
    }
    // Scanned before the bytes are exposed, so an overlong string stops the parse before the
    // parser sees its remainder.
    if (!watch_texts(produced)) return traits_type::eof();
    setg(out_, out_, out_ + produced);
    // Reached after Z_STREAM_END with an empty final step.
    if (produced == 0) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
  }

 private:
  // Tracks JSON strings across block boundaries using member state. Every byte between the quotes
  // counts, so an escape such as \n counts as 2. It sees keys as well as values.
  bool watch_texts(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = out_[i];
      if (!in_text_) {
        if (c == '"') {
          in_text_ = true;
          text_bytes_ = 0;
        }
        continue;
      }
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_text_ = false;
        continue;
      }
      if (++text_bytes_ > kMaxTextBytes) {
        error_ = "the backup holds a text longer than any Pennaroy writes";
        return false;
      }
    }
    return true;
  }

  int fd_;
  std::uint64_t ceiling_;
  std::string ceiling_text_;
  std::string error_;
  z_stream zs_{};
  bool inflating_ = false;
  bool input_done_ = false;
  bool ended_ = false;
  bool in_text_ = false;
  bool escaped_ = false;
  std::size_t text_bytes_ = 0;
  char in_[1 << 16];
  char out_[1 << 16];
};

}  // namespace

// Parses the gzip stream in `gzip_fd` straight into `receiver`, with inflated size capped at
// `ceiling`; `ceiling_text` is the error text used when that cap is passed.
Result<PayloadHeader> read_backup_payload_stream(int gzip_fd, std::uint64_t ceiling,
                                                 std::string ceiling_text,
                                                 PayloadReceiver& receiver) {
  // The buffer's two 64 KiB arrays live on the heap rather than on the stack.
  auto buf = std::make_unique<InflateBuf>(gzip_fd, ceiling, std::move(ceiling_text));
  if (!buf->error().empty()) return fail(buf->error());
  std::istream in(buf.get());
  PayloadSax sax(receiver);
  // strict = true: anything other than white space after the document is a parse error.
  bool ok = json::sax_parse(in, &sax, json::input_format_t::json, true);
  // The decoder's own failure (or the ceiling) explains any JSON error it
  // caused, so it is answered first.
  if (!buf->error().empty()) return fail(buf->error());
  if (!ok || !sax.error.empty()) {
    return fail(sax.error.empty() ? std::string("invalid backup payload") : sax.error);
  }
  // Only white space followed the document; the stream must also end whole
  // (its CRC and length checked).
  if (in.peek() != std::char_traits<char>::eof() || !buf->error().empty()) {
    // The decoder's text wins over the generic one, as above.
    return fail(buf->error().empty() ? std::string("invalid backup payload") : buf->error());
  }
  return sax.header;
}

// Same handler over text already in memory, with no ceiling or string-length watch; only kMaxDepth
// bounds it.
Result<EncryptedBackupPayload> parse_backup_payload(std::string_view text) {
  MemoryReceiver receiver;
  PayloadSax sax(receiver);
  bool ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true);
  if (!ok || !sax.error.empty()) {
    return fail(sax.error.empty() ? std::string("invalid backup payload") : sax.error);
  }
  // PayloadSax keeps the version and time apart from the receiver, so they are copied in here.
  receiver.payload.version = sax.header.version;
  receiver.payload.created_at_unix = sax.header.created_at_unix;
  return std::move(receiver.payload);
}

}  // namespace pennaroy
