// Fuzz target: each input describes one backup, which the harness builds in
// the sandbox from the fuzzer's bytes and the Admin then restores through
// the restore commands, on a fresh copy of the prepared church's data folder
// (see fuzz_church.h).
//
// An input is lines; the first names the form of the backup:
//   encrypted   a .bwbackup file sealed by the program's own writer
//   folder      a folder backup: pennaroy.sqlite3, logos/, .audit-journal/
//   gzip        the bytes after the "data" line are the gzip stream, sealed
//               by the harness (reaches the inflater with any stream)
//   json        the bytes after "data" are the payload's JSON text, gzipped
//               and sealed by the harness (reaches the payload reader)
//   file        the bytes after "data" are the whole file as read
// then directives, one a line:
//   password TEXT      the password the restore is asked with
//   version N          the payload version the writer records (encrypted)
//   sql STATEMENT      run on the copy of the prepared database the backup holds
//   poke OFFSET HEX    overwrite that copy's bytes from OFFSET (modulo its size)
//   truncate N         keep the first N bytes of it
//   nodb               the backup holds no database (empty in a payload)
//   nojournal          no journal files instead of the prepared church's
//   logo PATH TEXT     a file below logos/ ("\n" in TEXT is a line feed)
//   journal PATH TEXT  a file below .audit-journal/
//   link PATH outside|outside-file   folder only: a symbolic link to a
//                      folder or file of the sandbox outside the backup
//   data               the rest of the input is the raw bytes
// A database built from the prepared church's keeps the input small and
// lets the fuzzer reach the checks of a well-formed database of the wrong
// kind (a table dropped, a trigger added, user_version changed) as well as
// SQLite's handling of damaged pages.
//
// Oracles besides the answer's form and the locks: no staging folder stays
// behind; a refused restore leaves the books, the journal and the data
// folder as they were and touches nothing outside the backup; a restore that
// succeeds installs a church someone can sign in to: its profile row, an
// active Admin, no trigger or view (the program makes none), no table the
// program does not make, and a layout version no newer than the program's.
#include <openssl/evp.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audit/journal.h"
#include "backup/backup.h"
#include "backup/backup_file.h"
#include "base/data_folder.h"
#include "fuzz_church.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace pennaroy::fuzz;

namespace {

struct FileEntry {
  std::string path;
  std::string bytes;
};

struct BackupSpec {
  std::string form;
  std::string password = kBackupPassword;
  std::uint32_t version = kBackupPayloadVersion;
  std::vector<std::string> sql;
  struct Poke {
    std::size_t offset;
    std::string bytes;
  };
  std::vector<Poke> pokes;
  std::optional<std::size_t> truncate;
  bool database = true;
  bool journal = true;
  std::vector<FileEntry> logos;
  std::vector<FileEntry> journal_files;
  std::vector<std::pair<std::string, std::string>> links;
  std::string data;
};

std::string unescape_line_feeds(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string hex_bytes(std::string_view hex) {
  std::string out;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    int high = digit(hex[i]);
    int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) break;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

std::uint64_t number(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > (std::uint64_t{1} << 40)) break;
  }
  return value;
}

// "WORD REST": the word and what follows its first space.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

BackupSpec parse_spec(std::string_view input) {
  BackupSpec spec;
  std::size_t start = 0;
  bool first = true;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (first) {
      spec.form = std::string(line);
      first = false;
      continue;
    }
    auto [word, rest] = split_word(line);
    if (word == "data") {
      if (start < input.size()) spec.data = std::string(input.substr(start));
      break;
    }
    if (word == "password")
      spec.password = std::string(rest);
    else if (word == "version")
      spec.version = static_cast<std::uint32_t>(number(rest));
    else if (word == "sql")
      spec.sql.emplace_back(rest);
    else if (word == "poke") {
      auto [offset, hex] = split_word(rest);
      spec.pokes.push_back({static_cast<std::size_t>(number(offset)), hex_bytes(hex)});
    } else if (word == "truncate")
      spec.truncate = static_cast<std::size_t>(number(rest));
    else if (word == "nodb")
      spec.database = false;
    else if (word == "nojournal")
      spec.journal = false;
    else if (word == "logo" || word == "journal") {
      auto [path, text] = split_word(rest);
      (word == "logo" ? spec.logos : spec.journal_files)
          .push_back({std::string(path), unescape_line_feeds(text)});
    } else if (word == "link") {
      auto [path, target] = split_word(rest);
      spec.links.emplace_back(path, target);
    }
  }
  return spec;
}

// Only what stays in the fuzzer's in-memory copy of the database: files are
// never attached (VACUUM INTO attaches too, so the limit stops it as well).
int deny_files(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

// Runs the fuzzer's `statements` on an in-memory copy of `image` and
// answers the copy; they cannot reach a file.
std::string run_sql_on_copy(const std::string& image, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
      SQLITE_OK) {
    die("cannot open a database in memory");
  }
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  std::memcpy(copy, image.data(), image.size());
  auto size = static_cast<sqlite3_int64>(image.size());
  if (sqlite3_deserialize(db, "main", copy, size, size,
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
      SQLITE_OK) {
    die("cannot load the prepared database");
  }
  // After loading: sqlite3_deserialize attaches the image itself.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db, deny_files, nullptr);
  // Errors are part of the game: a statement that fails changes nothing.
  for (const std::string& sql : statements)
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_int64 out_size = 0;
  unsigned char* out = sqlite3_serialize(db, "main", &out_size, 0);
  std::string bytes;
  if (out != nullptr)
    bytes.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(out_size));
  sqlite3_free(out);
  sqlite3_close(db);
  return bytes;
}

// The same database with the smallest pages, a few times fewer bytes, and
// so a few times less work in every backup made from it (the program reads
// any page size). An in-memory database keeps its page size, so the change
// is made in a scratch file.
std::string shrink(const std::string& image, const fs::path& scratch) {
  write_file(scratch, image);
  sqlite3* db = nullptr;
  if (sqlite3_open(scratch.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    die(std::string("cannot shrink the prepared database: ") + sqlite3_errmsg(db));
  }
  sqlite3_close(db);
  std::string bytes = read_file(scratch);
  fs::remove(scratch);
  return bytes;
}

std::string gzip(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    die("deflateInit2 failed");
  }
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) die("deflate failed");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// "BWB1", salt, nonce, AES-256-GCM of `body` under the key of kBackupPassword, tag.
std::string seal(std::string_view body, const BackupKey& key) {
  std::string file = "BWB1";
  file.append(kBackupSaltBytes, 's');
  file.append(kBackupNonceBytes, 'n');
  const auto* nonce = reinterpret_cast<const unsigned char*>(file.data() + 4 + kBackupSaltBytes);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string sealed(body.size() + 16, '\0');
  int len = 0;
  int tail = 0;
  unsigned char tag[kBackupTagBytes];
  bool ok =
      EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kBackupNonceBytes, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sealed.data()), &len,
                        reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sealed.data()) + len, &tail) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kBackupTagBytes, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) die("cannot seal the fuzzer's bytes");
  sealed.resize(static_cast<std::size_t>(len + tail));
  file += sealed;
  file.append(reinterpret_cast<const char*>(tag), kBackupTagBytes);
  return file;
}

// A path the harness itself may write below `dir`: relative, no "..", no NUL.
bool harmless(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
    return false;
  for (const auto& part : fs::path(path)) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

void write_tree_file(const fs::path& dir, const FileEntry& entry) {
  if (!harmless(entry.path)) return;
  std::error_code ec;
  fs::path target = dir / entry.path;
  fs::create_directories(target.parent_path(), ec);
  if (ec || fs::is_directory(target, ec)) return;
  write_file(target, entry.bytes);
}

class Harness {
 public:
  Harness() {
    const Sandbox& box = church_.box();
    incoming_ = box.root / "incoming";
    outside_ = box.root / "outside";
    prepared_data_ = box.root / "prepared-data";
    std::error_code ec;
    fs::create_directories(incoming_, ec);
    fs::create_directories(outside_, ec);
    write_file(outside_ / "canary", kCanary);
    {
      AppState& state = church_.state();
      auto db = state.db.lock();
      if (!db) die(db.error());
      // Opened once more, as at a start, so that what an open changes (a
      // single remittance gets its batch) is done before the copy is kept:
      // each reset's open then finds nothing to change.
      (*db)->close();
      auto reopened = open_validated_app_connection(box.data_dir / kDatabaseFileName);
      if (!reopened) die("cannot reopen the prepared database: " + reopened.error());
      **db = std::move(*reopened);
      if (auto done = (*db)->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !done) die(done.error());
      // The program's own tables and layout version, which a restored
      // database may not go beyond.
      for (std::string& table : table_names((*db)->handle())) tables_.insert(std::move(table));
      sqlite3_stmt* version = nullptr;
      if (sqlite3_prepare_v2((*db)->handle(), "PRAGMA user_version", -1, &version, nullptr) !=
              SQLITE_OK ||
          sqlite3_step(version) != SQLITE_ROW) {
        die("cannot read the layout version");
      }
      user_version_ = sqlite3_column_int64(version, 0);
      sqlite3_finalize(version);
      db_image_ = serialize((*db)->handle());
      // A backup's database is in rollback-journal mode, as the program's
      // own backups are.
      if (db_image_.size() > 19) db_image_[18] = db_image_[19] = 1;
      // With the smallest pages the image is a few times smaller, and so is
      // the work of writing and reading every backup made from it (the
      // program reads any page size).
      db_image_ = shrink(db_image_, box.root / "shrink.sqlite3");
    }
    fs::copy(box.data_dir, prepared_data_, fs::copy_options::recursive, ec);
    if (ec) die("cannot keep the prepared data folder: " + ec.message());
    fs::path journal = box.data_dir / kJournalDirName;
    journal_text_ = read_file(journal / kJournalFileName);
    journal_state_text_ = read_file(journal / kJournalStateFileName);
    for (const auto& entry : fs::directory_iterator(journal, ec)) {
      if (entry.is_regular_file()) {
        prepared_journal_.push_back({entry.path().filename().string(), read_file(entry.path())});
      }
    }
    key_ = derive();
    reset();
  }

  void run(std::string_view input) {
    BackupSpec spec = parse_spec(input);
    std::string request = build(spec);
    if (request.empty()) return;
    std::string answer = church_.answer(request);
    if (echo_) std::fprintf(stderr, "> %s\n< %s\n", request.c_str(), answer.c_str());
    check_outcome(request, answer);
    reset();
  }

 private:
  static constexpr std::string_view kCanary = "outside the backup";

  static std::string serialize(sqlite3* handle) {
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(handle, "main", &size, 0);
    if (image == nullptr) die("cannot serialise the database");
    std::string bytes(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
    sqlite3_free(image);
    return bytes;
  }

  BackupKey derive() {
    std::string salt(kBackupSaltBytes, 's');
    auto key =
        derive_backup_key(kBackupPassword, reinterpret_cast<const unsigned char*>(salt.data()));
    if (!key) die(key.error());
    return *key;
  }

  std::string database_bytes(const BackupSpec& spec) {
    std::string bytes = spec.sql.empty() ? db_image_ : run_sql_on_copy(db_image_, spec.sql);
    for (const auto& poke : spec.pokes) {
      if (bytes.empty()) break;
      for (std::size_t i = 0; i < poke.bytes.size(); ++i) {
        bytes[(poke.offset + i) % bytes.size()] = poke.bytes[i];
      }
    }
    if (spec.truncate && *spec.truncate < bytes.size()) bytes.resize(*spec.truncate);
    return bytes;
  }

  std::vector<BackupFileEntry> journal_entries(const BackupSpec& spec) {
    std::vector<BackupFileEntry> entries;
    if (spec.journal) {
      for (const FileEntry& file : prepared_journal_) entries.push_back({file.path, file.bytes});
    }
    for (const FileEntry& file : spec.journal_files) entries.push_back({file.path, file.bytes});
    return entries;
  }

  // Writes the backup the input describes and answers the restore request
  // (nothing for an input that names no form).
  std::string build(const BackupSpec& spec) {
    nlohmann::json args = {{"sessionToken", kUsers[0].token}};
    fs::path file = incoming_ / "backup.bwbackup";
    if (spec.form == "folder") {
      fs::path folder = incoming_ / "backup";
      fs::create_directories(folder);
      if (spec.database) write_file(folder / kBackupDatabaseFileName, database_bytes(spec));
      for (const BackupFileEntry& entry : journal_entries(spec)) {
        write_tree_file(folder / kJournalDirName, {entry.relative_path, entry.bytes});
      }
      for (const FileEntry& entry : spec.logos) write_tree_file(folder / kLogosDirName, entry);
      for (const auto& [path, target] : spec.links) {
        if (!harmless(path) || (target != "outside" && target != "outside-file")) continue;
        std::error_code ec;
        fs::path link = folder / path;
        fs::create_directories(link.parent_path(), ec);
        fs::create_symlink(target == "outside" ? outside_ : outside_ / "canary", link, ec);
      }
      return nlohmann::json{
          {"cmd", "restore_local_backup"},
          {"args", {{"backupDir", folder.string()}, {"sessionToken", kUsers[0].token}}}}
          .dump();
    }
    if (spec.form == "encrypted") {
      EncryptedBackupPayload payload;
      payload.version = spec.version;
      payload.created_at_unix = static_cast<std::uint64_t>(kFixedNow);
      if (spec.database) payload.database = database_bytes(spec);
      for (const FileEntry& entry : spec.logos) payload.logos.push_back({entry.path, entry.bytes});
      payload.audit_journal = journal_entries(spec);
      auto bytes = encrypt_backup_payload(payload, kBackupPassword);
      if (!bytes) die("cannot write the encrypted backup: " + bytes.error());
      write_file(file, *bytes);
    } else if (spec.form == "gzip") {
      write_file(file, seal(spec.data, key_));
    } else if (spec.form == "json") {
      write_file(file, seal(gzip(spec.data), key_));
    } else if (spec.form == "file") {
      write_file(file, spec.data);
    } else {
      return {};
    }
    args["backupFile"] = file.string();
    args["input"] = {{"password", spec.password}};
    // A request is JSON text, which cannot carry bytes that are not UTF-8: a
    // page could only send such a password with each bad byte replaced, so
    // the request carries it that way (dump() would throw).
    return nlohmann::json{{"cmd", "restore_encrypted_backup"}, {"args", args}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  std::string live_image() {
    auto db = church_.state().db.lock();
    if (!db) die(db.error());
    if (!(*db)->is_open()) return {};
    std::string image = serialize((*db)->handle());
    if (image.size() > 19) image[18] = image[19] = 1;
    return image;
  }

  void check_outcome(const std::string& request, const std::string& answer) {
    auto fault = [&](const std::string& what) {
      die(what + "\n  request: " + request + "\n  answer: " + answer);
    };
    const Sandbox& box = church_.box();
    std::error_code ec;
    bool restored = answer.starts_with("{\"ok\"");
    for (const auto& entry : fs::directory_iterator(box.data_dir, ec)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".restore-staging-")) fault("a staging folder stayed: " + name);
      if (!restored && !fs::exists(prepared_data_ / name) && !name.ends_with("-wal") &&
          !name.ends_with("-shm")) {
        fault("a refused restore left " + name + " in the data folder");
      }
    }
    if (read_file(outside_ / "canary") != kCanary)
      fault("a restore changed a file outside the backup");
    if (!restored) {
      if (std::string now = live_image(); now != live_image_) {
        std::string at;
        for (std::size_t i = 0; i < std::min(now.size(), live_image_.size()) && at.size() < 200;
             ++i) {
          if (now[i] != live_image_[i]) at += std::to_string(i) + " ";
        }
        fault("a refused restore changed the books (" + std::to_string(live_image_.size()) +
              " -> " + std::to_string(now.size()) + " bytes; differing at " + at + ")");
      }
      fs::path journal = box.data_dir / kJournalDirName;
      if (read_file(journal / kJournalFileName) != journal_text_ ||
          read_file(journal / kJournalStateFileName) != journal_state_text_) {
        fault("a refused restore changed the journal");
      }
      return;
    }
    auto db = church_.state().db.lock();
    if (!db) die(db.error());
    auto count = [&](const char* sql) -> std::int64_t {
      sqlite3_stmt* raw = nullptr;
      if (sqlite3_prepare_v2((*db)->handle(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        fault(std::string("the restored books cannot be read: ") + sqlite3_errmsg((*db)->handle()));
      }
      std::int64_t n = -1;
      if (sqlite3_step(raw) == SQLITE_ROW) n = sqlite3_column_int64(raw, 0);
      sqlite3_finalize(raw);
      return n;
    };
    if (count("SELECT count(*) FROM church_profile") < 1)
      fault("the restored church has no profile");
    if (count("SELECT count(*) FROM users WHERE role = 'Admin' AND is_active = 1") < 1) {
      fault("nobody can manage the restored church: no active Admin");
    }
    if (count("SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')") != 0) {
      fault("the restore installed a trigger or a view");
    }
    if (count("PRAGMA user_version") > user_version_) {
      fault("the restore installed a database of a newer layout than the program's");
    }
    for (const std::string& table : table_names((*db)->handle())) {
      if (!tables_.contains(table)) fault("the restore installed a table of its own: " + table);
    }
  }

  static std::vector<std::string> table_names(sqlite3* handle) {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      }
    }
    sqlite3_finalize(st);
    return names;
  }

  // The data folder as prepared, a new connection to it, the sessions back.
  void reset() {
    AppState& state = church_.state();
    const Sandbox& box = church_.box();
    remove_entries_except(incoming_, {});
    {
      auto db = state.db.lock();
      if (!db) die(db.error());
      (*db)->close();
      remove_entries_except(box.data_dir, {});
      std::error_code ec;
      fs::copy(prepared_data_, box.data_dir, fs::copy_options::recursive, ec);
      if (ec) die("cannot put the data folder back: " + ec.message());
      auto opened = open_validated_app_connection(box.data_dir / kDatabaseFileName);
      if (!opened) die("cannot reopen the prepared database: " + opened.error());
      **db = std::move(*opened);
    }
    **state.sessions.lock() = church_.sessions();
    (*state.auth_attempts.lock())->clear();
    **state.journal.lock() = box.data_dir / kJournalDirName;
    live_image_ = live_image();
  }

  const bool echo_ = std::getenv("PENNAROY_FUZZ_ECHO") != nullptr;
  PreparedChurch church_;
  fs::path incoming_;
  fs::path outside_;
  fs::path prepared_data_;
  std::string db_image_;
  std::string live_image_;
  std::string journal_text_;
  std::string journal_state_text_;
  std::vector<FileEntry> prepared_journal_;
  BackupKey key_{};
  std::unordered_set<std::string> tables_;
  std::int64_t user_version_ = 0;
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness = new Harness();
  std::atexit([] { delete harness; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  harness->run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
