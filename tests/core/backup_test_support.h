#pragma once
// Shared pieces of the backup and restore tests: a church's data folder with
// a few audited changes, a logo tree and a journal, sessions for each role,
// and an independent reader of the encrypted file format written straight
// against libargon2, OpenSSL and zlib.
#include <argon2.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "access/sessions.h"
#include "access/state.h"
#include "audit/audit_log.h"
#include "audit/mutation.h"
#include "store/db.h"
#include "store/schema.h"
#include "temp_dir.h"

namespace backup_test {

// The crash driver of the backup and restore crash tests (null where it is
// not built, and those tests skip).
#ifdef PENNAROY_BACKUP_CRASH_DRIVER
inline constexpr const char* kBackupCrashDriver = PENNAROY_BACKUP_CRASH_DRIVER;
#else
inline constexpr const char* kBackupCrashDriver = nullptr;
#endif

namespace fs = std::filesystem;
using namespace pennaroy;

class TestApp : public AppHandle {
 public:
  explicit TestApp(fs::path dir) : dir_(std::move(dir)) {}
  Result<fs::path> app_data_dir() const override { return dir_; }
  void exit(int) override {}

 private:
  fs::path dir_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline unsigned mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// The library that fails (or kills at) the n-th write of a driver, preloaded
// (tests/shims/write_faults.c); null in the sanitizer build, where it cannot
// be preloaded beside AddressSanitizer, which must come first and intercepts
// the same calls.
#ifdef PENNAROY_WRITE_FAULTS_SHIM
inline constexpr const char* kWriteFailingLibrary = PENNAROY_WRITE_FAULTS_SHIM;
#else
inline constexpr const char* kWriteFailingLibrary = nullptr;
#endif

// Every row of the tables a restore must carry, as text: one line per row.
inline std::string dump_rows(Db& db) {
  std::string out;
  for (const char* sql :
       {"SELECT 'donor', id, name, email FROM donors ORDER BY id",
        "SELECT 'audit', id, action || ' ' || entity_type || ' ' || entity_id, summary || '|' || "
        "before_json || '|' || after_json FROM audit_logs ORDER BY id",
        "SELECT 'outbox', id, event_key, COALESCE(exported_at, '-') FROM audit_journal_outbox "
        "ORDER BY id"}) {
    auto st = db.prepare(sql);
    EXPECT_TRUE(st) << st.error();
    while (*st->step()) {
      for (int c = 0; c < st->column_count(); ++c) {
        const unsigned char* t = sqlite3_column_text(st->handle(), c);
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
        out += '\t';
      }
      out += '\n';
    }
  }
  return out;
}

inline std::string dump_rows(const fs::path& database) {
  auto db = Db::open(database);
  EXPECT_TRUE(db) << db.error();
  return dump_rows(*db);
}

// The rows a restore must carry over: every row but the restore's own.
inline std::string books_without_restore_rows(const fs::path& database) {
  std::istringstream rows(dump_rows(database));
  std::string kept;
  for (std::string line; std::getline(rows, line);) {
    if (line.find("\trestore backup 0\t") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// A church restored from a backup: its books are `books` (the restore's own
// rows aside), and its journal verifies with one entry for each audit row.
inline void expect_restored_books(const fs::path& data, const std::string& books,
                                  const std::string& what) {
  EXPECT_EQ(books_without_restore_rows(data / "brackwold.sqlite3"), books) << what;
  auto db = Db::open(data / "brackwold.sqlite3");
  ASSERT_TRUE(db) << what << ": " << db.error();
  auto rows = db->prepare("SELECT COUNT(*) FROM audit_logs");
  ASSERT_TRUE(rows && *rows->step()) << what;
  auto journal = check_audit_journal_integrity(data / ".audit-journal");
  ASSERT_TRUE(journal) << what << ": " << journal.error();
  EXPECT_TRUE(journal->is_valid) << what << ": " << ::testing::PrintToString(journal->problems);
  EXPECT_EQ(static_cast<std::int64_t>(journal->total_entries), *rows->col_i64(0)) << what;
}

// The names in a folder, sorted.
inline std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the modification time of what stands at `path` (a link as itself)
// `seconds` into the past.
inline void age_by(const fs::path& path, std::int64_t seconds) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The church profile and its Admin, as setup leaves them (the hash is never
// checked here).
inline constexpr const char* kChurchRowsSql =
    "INSERT INTO church_profile (id, church_name, address, city, state, zip_code) VALUES "
    "(1, 'Brackwold Chapel', '1 Lane', 'Brackwold', 'OR', '97000');"
    "INSERT INTO users (full_name, username, password_hash, role) VALUES "
    "('Ana Ruiz', 'ana', 'not-a-hash', 'Admin');";

// A data folder in use: database, journal with lines, logos with a
// sub-folder and a link that must never be followed.
class ChurchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path() / "data";
    fs::create_directories(data_ / ".audit-journal");
    auto db = Db::open(data_ / "brackwold.sqlite3");
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(init_database(*db));
    // A church someone can sign in to: only such books are ever restored.
    ASSERT_TRUE(db->exec(kChurchRowsSql));
    state_ = std::make_unique<AppState>(std::move(*db), data_ / ".audit-journal");
    app_ = std::make_unique<TestApp>(data_);
    admin_ = *open_session(state_->sessions, "ana", "Admin");
    treasurer_ = *open_session(state_->sessions, "tomas", "Treasurer");
    viewer_ = *open_session(state_->sessions, "vera", "Viewer");
    for (const char* name : {"Ana Ruiz", "Bea \"B\" Soto",
                             "Ca\xc3\xb1"
                             "a"})
      add_donor(name);
    write_file(data_ / "logos" / "church-logo-1.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
    write_file(data_ / "logos" / "2024" / "a.png", "logo of 2024");
    fs::create_symlink(dir_.path(), data_ / "logos" / "outside-link");
    outside_ = dir_.path() / "out";
    fs::create_directories(outside_);
  }

  // One audited change (a donor), with its journal line written.
  void add_donor(const std::string& name) {
    auto db = state_->db.lock();
    ASSERT_TRUE(db);
    auto st = commit_recoverable_audit_mutation(
        **db, state_->journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
          PR_ASSIGN(Stmt ins, conn.prepare("INSERT INTO donors (name) VALUES (?1)"));
          PR_TRY(ins.bind_all(name));
          PR_TRY(ins.run());
          std::int64_t id = conn.last_insert_rowid();
          return write_audit_row(conn, {.action = "create",
                                        .entity_type = "donor",
                                        .entity_id = id,
                                        .summary = "Donor created: " + name,
                                        .after_json = audit_image({{"name", name}})});
        });
    ASSERT_TRUE(st) << st.error();
  }

  std::string live_rows() {
    auto db = state_->db.lock();
    EXPECT_TRUE(db);
    return dump_rows(**db);
  }

  // Names in the data folder that start with `prefix`.
  std::vector<std::string> names_in(const fs::path& dir, const std::string& prefix = "") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (n.starts_with(prefix)) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  pennaroy::testing::TempDir dir_;
  fs::path data_;
  fs::path outside_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<TestApp> app_;
  std::string admin_, treasurer_, viewer_;
};

// The file format read back without the program's code: header, Argon2id
// with the fixed parameters, AES-256-GCM, gunzip. nullopt when the tag does
// not verify.
inline std::optional<std::string> independent_open(const std::string& file,
                                                   const std::string& password) {
  EXPECT_GT(file.size(), 48u);
  EXPECT_EQ(file.substr(0, 4), "BWB1");
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  unsigned char key[32];
  EXPECT_EQ(argon2id_hash_raw(2, 19456, 1, password.data(), password.size(), p + 4, 16, key, 32),
            ARGON2_OK);
  std::size_t n = file.size() - 48;
  std::string gz(n, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  unsigned char tail[32];
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, p + 20) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(gz.data()), &len, p + 32,
                              static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16,
                                const_cast<unsigned char*>(p + 32 + n)) == 1 &&
            EVP_DecryptFinal_ex(ctx, tail, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  // The gzip header the format fixes: deflate, no flags, time 0.
  EXPECT_EQ(gz.substr(0, 8), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8));
  z_stream zs{};
  inflateInit2(&zs, 31);
  zs.next_in = reinterpret_cast<Bytef*>(gz.data());
  zs.avail_in = static_cast<uInt>(gz.size());
  std::string json;
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    json.append(buf, sizeof buf - zs.avail_out);
  }
  inflateEnd(&zs);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(zs.avail_in, 0u) << "one gzip member fills the plaintext";
  return json;
}

inline std::string bytes_of(const nlohmann::json& array) {
  std::string out;
  for (const auto& b : array) out.push_back(static_cast<char>(b.get<int>()));
  return out;
}

// The sealed file for a given JSON text, built without the program's code;
// used to hand the reader payloads the writer never makes.
inline std::string independent_seal_gzip(const std::string& gz, const std::string& password);

inline std::string independent_seal(const std::string& json, const std::string& password) {
  std::string gz;
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
  zs.avail_in = static_cast<uInt>(json.size());
  char buf[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = deflate(&zs, Z_FINISH);
    gz.append(buf, sizeof buf - zs.avail_out);
  }
  deflateEnd(&zs);
  return independent_seal_gzip(gz, password);
}

// Seals a gzip stream made by the test itself.
inline std::string independent_seal_gzip(const std::string& gz, const std::string& password) {
  std::string file = "BWB1" + std::string(16, '\x5a') + std::string(12, '\x07');
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  unsigned char key[32];
  argon2id_hash_raw(2, 19456, 1, password.data(), password.size(), p + 4, 16, key, 32);
  std::string sealed(gz.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, p + 20);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sealed.data()), &len,
                    reinterpret_cast<const unsigned char*>(gz.data()), static_cast<int>(gz.size()));
  unsigned char tail[32];
  EVP_EncryptFinal_ex(ctx, tail, &len);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + gz.size());
  EVP_CIPHER_CTX_free(ctx);
  return file + sealed;
}

}  // namespace backup_test
