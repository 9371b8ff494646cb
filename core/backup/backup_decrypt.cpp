// The encrypted backup file's decryption: the header checked before any key
// is derived, AES-256-GCM opened piece by piece with the tag checked at the
// end, and the gzip stream inflated. Whole in memory for a small file, or
// streamed into a descriptor for the restore.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "backup/backup_file.h"
#include "backup/backup_file_internal.h"
#include "base/error_text.h"
#include "base/file_io.h"

namespace pennaroy {

using namespace backup_file_detail;

Result<std::string> decompress_bytes(std::string_view gzip) {
  z_stream zs{};
  int rc = inflateInit2(&zs, 15 + 16);
  if (rc != Z_OK) return fail(zlib_error_text(zs, rc));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  zs.avail_in = static_cast<uInt>(gzip.size());
  std::string out;
  unsigned char buffer[32 * 1024];
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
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
  PR_ASSIGN(BackupKey key, derive_backup_key(password, header + 4));
  KeyWipe wipe{key};
  if (sealed_size < kBackupTagBytes) return fail(kCouldNotDecryptText);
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
  if (EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, kBackupTagBytes, tag) != 1 ||
      EVP_DecryptFinal_ex(cipher.ctx, out.data(), &tail) != 1) {
    return fail(kCouldNotDecryptText);
  }
  if (tail > 0) PR_TRY(sink(out.data(), static_cast<std::size_t>(tail)));
  return {};
}

}  // namespace

Result<EncryptedBackupPayload> decrypt_backup_payload(std::string_view file,
                                                      std::string_view password) {
  if (file.size() <= kBackupHeaderBytes || file.substr(0, 4) != kBackupMagic) {
    return fail(kNotABackupFileText);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  std::string gzip;
  gzip.reserve(file.size());
  std::size_t at = kBackupHeaderBytes;
  Status opened = open_sealed(
      bytes, password, file.size() - kBackupHeaderBytes,
      [&](unsigned char* to, std::size_t n) -> Status {
        // open_sealed reads exactly the sealed part it was told the size of.
        assert(at + n <= file.size());
        std::memcpy(to, bytes + at, n);
        at += n;
        return {};
      },
      [&](const unsigned char* from, std::size_t n) -> Status {
        gzip.append(reinterpret_cast<const char*>(from), n);
        return {};
      });
  if (!opened) {
    OPENSSL_cleanse(gzip.data(), gzip.size());
    return fail(opened.error());
  }
  PR_ASSIGN(std::string json, decompress_bytes(gzip));
  return parse_backup_payload(json);
}

Result<std::uint64_t> decrypt_backup_file_to(int file_fd, std::string_view password, int out_fd) {
  struct stat st {};
  if (::fstat(file_fd, &st) != 0) return fail(io_error_text(errno));
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  unsigned char header[kBackupHeaderBytes];
  off_t offset = 0;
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
  if (size <= kBackupHeaderBytes) return fail(kNotABackupFileText);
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

}  // namespace pennaroy
