#pragma once
// The encrypted backup file (.bwbackup): "BWB1", a 16-byte salt, a 12-byte
// nonce, then the AES-256-GCM ciphertext of one gzip stream followed by its
// 16-byte tag. The key is Argon2id of the password and the salt. The gzip
// stream holds one compact JSON document, EncryptedBackupPayload, whose byte
// arrays are plain JSON arrays of numbers.
//
// The writer streams: JSON text is deflated and sealed piece by piece as it
// is produced, so the database is never held in memory in any of its forms.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace pennaroy {

inline constexpr std::string_view kBackupMagic = "BWB1";
inline constexpr std::size_t kBackupSaltBytes = 16;
inline constexpr std::size_t kBackupNonceBytes = 12;
inline constexpr std::size_t kBackupTagBytes = 16;
inline constexpr std::size_t kBackupHeaderBytes = 4 + kBackupSaltBytes + kBackupNonceBytes;  // 32
inline constexpr std::size_t kBackupKeyBytes = 32;
inline constexpr std::size_t kMinBackupPasswordBytes = 12;
inline constexpr std::uint32_t kBackupPayloadVersion = 2;

inline constexpr const char* kBackupPasswordTooShortText =
    "Backup password must be at least 12 characters.";
inline constexpr const char* kNotABackupFileText =
    "This is not a valid encrypted Pennaroy backup file.";
inline constexpr const char* kCouldNotDecryptText =
    "Could not decrypt backup. Check the password and file.";
inline constexpr const char* kCouldNotEncryptText = "Could not encrypt backup.";
inline constexpr const char* kUnsupportedBackupVersionText =
    "Unsupported encrypted backup version.";

// One file below logos or .audit-journal; `relative_path` uses "/".
struct BackupFileEntry {
  std::string relative_path;
  std::string bytes;
};

struct EncryptedBackupPayload {
  std::uint32_t version = kBackupPayloadVersion;
  std::uint64_t created_at_unix = 0;
  std::string database;
  std::vector<BackupFileEntry> logos;
  std::vector<BackupFileEntry> audit_journal;
};

using BackupKey = std::array<unsigned char, kBackupKeyBytes>;
using ByteSink = std::function<Status(std::string_view)>;
// Hands the database bytes, in order, to the sink it is given.
using ByteSource = std::function<Status(const ByteSink&)>;

// The password rule of both directions: at least 12 UTF-8 bytes, untrimmed.
bool backup_password_long_enough(std::string_view password);

// Argon2id v0x13, 19,456 KiB, 2 passes, 1 lane, no secret, 32-byte output.
Result<BackupKey> derive_backup_key(std::string_view password, const unsigned char* salt);

// Appends an entry for every regular file below `folder` (depth first, in
// listing order; links and other special files skipped); paths are relative
// to `root`. A folder that cannot be looked up adds nothing.
Status collect_backup_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                            std::vector<BackupFileEntry>& list);

// A file to be sealed: its relative path, and its bytes read only when the
// payload is written.
struct BackupSourceEntry {
  std::string relative_path;
  ByteSource bytes;
};

// collect_backup_files without reading the files: each entry reads its file
// in chunks when it is written, so a long journal is never held in memory.
Status collect_backup_file_sources(const std::filesystem::path& root,
                                   const std::filesystem::path& folder,
                                   std::vector<BackupSourceEntry>& list);

// Writes the whole sealed file to `sink`: header, then the sealed gzip stream
// of the payload's JSON, then the tag. The database and each file's bytes
// come from their sources; nothing is buffered beyond a few hundred KiB.
Status seal_backup_payload(std::uint32_t version, std::uint64_t created_at_unix,
                           const ByteSource& database, const std::vector<BackupSourceEntry>& logos,
                           const std::vector<BackupSourceEntry>& audit_journal,
                           std::string_view password, const ByteSink& sink);

// The same for a payload held in memory; answers the file's bytes.
Result<std::string> encrypt_backup_payload(const EncryptedBackupPayload& payload,
                                           std::string_view password);

// Checks the header (length and magic before any key derivation), derives
// the key, authenticates and decrypts, gunzips and reads the JSON. The
// version is not judged here.
Result<EncryptedBackupPayload> decrypt_backup_payload(std::string_view file,
                                                      std::string_view password);

// The two lists of files a payload carries.
enum class BackupList { Logos, AuditJournal };

// Where the payload reader puts what it reads, as it reads it: the database
// bytes in order, then each entry's bytes between begin_entry and end_entry
// (which names its relativePath: the key may come after the bytes). A
// failure ends the reading with its text.
class PayloadReceiver {
 public:
  virtual ~PayloadReceiver() = default;
  virtual Status begin_database() = 0;
  virtual Status database_bytes(std::string_view bytes) = 0;
  virtual Status begin_entry(BackupList list) = 0;
  virtual Status entry_bytes(std::string_view bytes) = 0;
  virtual Status end_entry(std::string relative_path) = 0;
};

struct PayloadHeader {
  std::uint32_t version = 0;
  std::uint64_t created_at_unix = 0;
};

// The restore's first step, in bounded memory: checks the file open at
// `file_fd` (length and magic before any key derivation), derives the key
// and decrypts the sealed part into `out_fd` piece by piece. The written
// gzip stream may be used only when this succeeds: the tag is checked at the
// end. Answers the stream's length.
Result<std::uint64_t> decrypt_backup_file_to(int file_fd, std::string_view password, int out_fd);

// Inflates the gzip stream read from `gzip_fd` (from its current offset)
// and reads the payload's JSON from it as it comes, handing its parts to
// `receiver`. Past `ceiling` inflated bytes it stops with `ceiling_text`.
// Memory stays bounded whatever the stream holds. The version is not judged.
Result<PayloadHeader> read_backup_payload_stream(int gzip_fd, std::uint64_t ceiling,
                                                 std::string ceiling_text,
                                                 PayloadReceiver& receiver);

// One gzip member, CRC and length checked; the decoder's text on failure.
Result<std::string> decompress_bytes(std::string_view gzip);

// The JSON reader of EncryptedBackupPayload: an object with keys in any
// order (unknown keys ignored, a repeated key refused; auditJournal may be
// missing) or an array of the values in key order whose last may be left out.
Result<EncryptedBackupPayload> parse_backup_payload(std::string_view json);

}  // namespace pennaroy
