// Fuzz target: every line of an input is one request line, answered by
// answer_request (the request handling of the window and pennaroy-headless)
// on a fresh copy of the prepared church (see fuzz_church.h): three roles
// signed in and a small ledger in every subsystem, so that the money, close
// and backup commands reach past their look-ups.
//
// Speed matters more than anything else here (a fuzzer finds faults in
// proportion to the inputs it runs), so the prepared church is made once and
// each input starts from copies kept in memory: the database image through
// sqlite3_deserialize, the journal's two files rewritten from strings, the
// session and attempt tables assigned. The data folder lives on a memory file
// system where there is one, so the journal's fsync calls cost nothing.
//
// Paths in requests are sent into the sandbox (see sandboxed_paths): a
// fuzzer that may write or delete wherever a request says would sooner or
// later empty a real folder.
//
// Oracles besides the sanitizers: every answer is one line of strict JSON
// (valid UTF-8), an object with exactly one member, "ok" or "error" (a
// string); and no command leaves a lock poisoned.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "audit/journal.h"
#include "base/args.h"
#include "base/data_folder.h"
#include "fuzz_church.h"

namespace fs = std::filesystem;
using namespace pennaroy;
using namespace pennaroy::fuzz;

namespace {

// Which argument of which command names a path, and what it names.
enum class PathKind { kExportFile, kBackupDestination, kFolderBackup, kEncryptedBackup };
struct PathArg {
  const char* cmd;
  const char* key;
  PathKind kind;
};
constexpr PathArg kPathArgs[] = {
    {"save_text_file", "path", PathKind::kExportFile},
    {"create_local_backup", "destinationDir", PathKind::kBackupDestination},
    {"create_encrypted_backup", "destinationDir", PathKind::kBackupDestination},
    {"restore_local_backup", "backupDir", PathKind::kFolderBackup},
    {"restore_encrypted_backup", "backupFile", PathKind::kEncryptedBackup},
};

// The path a request names, moved into the sandbox. Blank paths stay blank,
// so their refusal is still reached; a path ending in a slash names a missing
// folder, so the failure to find it is too; a restore reads the prepared
// backup whose name the path ends with ("folder-backup", "empty-folder",
// "church.bwbackup", "not-a-backup.bwbackup"), else the first of its kind.
// A NUL and what follows it are kept, so the handling of a path that holds
// one is reached, inside the sandbox.
std::string sandbox_path(std::string_view given, PathKind kind, const Sandbox& box) {
  std::string_view tail;
  if (std::size_t nul = given.find('\0'); nul != std::string_view::npos) {
    tail = given.substr(nul);
    given = given.substr(0, nul);
  }
  bool missing = !given.empty() && given.back() == '/';
  std::string name(given.substr(
      given.find_last_of('/') == std::string_view::npos ? 0 : given.find_last_of('/') + 1));
  fs::path path;
  switch (kind) {
    case PathKind::kExportFile:
      path = missing ? box.exports / "missing" / "export.txt" : box.exports / "export.txt";
      break;
    case PathKind::kBackupDestination:
      path = missing ? box.backups / "missing" : box.backups;
      break;
    case PathKind::kFolderBackup:
    case PathKind::kEncryptedBackup: {
      bool known = name == "folder-backup" || name == "empty-folder" || name == "church.bwbackup" ||
                   name == "not-a-backup.bwbackup";
      const char* first = kind == PathKind::kFolderBackup ? "folder-backup" : "church.bwbackup";
      path = missing ? box.sources / "missing" : box.sources / (known ? name : first);
      break;
    }
  }
  return path.string() + std::string(tail);
}

// The request with its path argument moved into the sandbox, or nothing when
// it names no path (it is then handed on unchanged).
std::optional<std::string> sandboxed_paths(std::string_view line, const Sandbox& box,
                                           bool& touches_files) {
  auto request = parse_request(line);
  if (!request || !request->is_object()) return std::nullopt;
  auto cmd = request->find("cmd");
  if (cmd == request->end() || !cmd->is_string()) return std::nullopt;
  auto args = request->find("args");
  for (const PathArg& arg : kPathArgs) {
    if (*cmd != arg.cmd) continue;
    if (arg.kind != PathKind::kExportFile) touches_files = true;
    if (args == request->end() || !args->is_object()) return std::nullopt;
    auto path = args->find(arg.key);
    if (path == args->end() || !path->is_string()) return std::nullopt;
    const std::string& given = path->get_ref<const std::string&>();
    if (given.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    *path = sandbox_path(given, arg.kind, box);
    return request->dump();
  }
  return std::nullopt;
}

class Harness {
 public:
  Harness() {
    church_.make_backup_sources();
    take_snapshot();
  }

  void run(std::string_view input) {
    restore();
    std::size_t start = 0;
    while (start <= input.size() && !church_.app().exit_status_) {
      std::size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      std::string_view line = input.substr(start, end - start);
      start = end + 1;
      // The host reads lines with getline and skips blank ones.
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      auto rewritten = sandboxed_paths(line, church_.box(), touched_files_);
      std::string_view request = rewritten ? std::string_view(*rewritten) : line;
      std::string answer = church_.answer(request);
      if (echo_)
        std::fprintf(stderr, "> %.*s\n< %s\n", static_cast<int>(request.size()), request.data(),
                     answer.c_str());
    }
  }

 private:
  void take_snapshot() {
    AppState& state = church_.state();
    const Sandbox& box = church_.box();
    auto db = state.db.lock();
    if (!db) die(db.error());
    if (auto done = (*db)->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !done) die(done.error());
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize((*db)->handle(), "main", &size, 0);
    if (image == nullptr) die("cannot serialise the prepared database");
    db_image_.assign(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
    sqlite3_free(image);
    // Bytes 18 and 19 name the journal mode; an in-memory image cannot be in
    // WAL mode, so the copy is marked as a rollback-journal database.
    if (db_image_.size() > 19) db_image_[18] = db_image_[19] = 1;
    db_file_ = box.data_dir / kDatabaseFileName;
    db_file_bytes_ = read_file(db_file_);
    journal_dir_ = box.data_dir / kJournalDirName;
    journal_text_ = read_file(journal_dir_ / kJournalFileName);
    journal_state_text_ = read_file(journal_dir_ / kJournalStateFileName);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(box.data_dir, ec)) {
      data_entries_[entry.path().filename().string()] = true;
    }
  }

  void restore() {
    AppState& state = church_.state();
    {
      auto db = state.db.lock();
      if (!db) die(db.error());
      restore_database((*db)->handle());
    }
    if (touched_files_) {
      // A backup or restore wrote beside the books: what it left goes, and
      // the file a restore installed is put back as it was.
      const Sandbox& box = church_.box();
      remove_entries_except(box.data_dir, data_entries_);
      remove_entries_except(box.backups, {});
      fs::create_directories(journal_dir_);
      write_file(db_file_, db_file_bytes_);
      touched_files_ = false;
    }
    write_file(journal_dir_ / kJournalFileName, journal_text_);
    write_file(journal_dir_ / kJournalStateFileName, journal_state_text_);
    **state.sessions.lock() = church_.sessions();
    (*state.auth_attempts.lock())->clear();
    **state.journal.lock() = journal_dir_;
    church_.app().exit_status_.reset();
  }

  // The first restore turns the connection's database into an in-memory copy
  // of the image (so does the first after a restore command installed a new
  // connection). Later ones copy the image over that memory in place: the
  // page cache is dropped because the file change counter differs, but the
  // schema cookie is the same, so SQLite does not parse the schema again
  // (which would cost more than the rest of a typical input).
  void restore_database(sqlite3* handle) {
    if (handle == nullptr) die("the database connection is closed");
    sqlite3_int64 size = 0;
    unsigned char* live = sqlite3_serialize(handle, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (live != nullptr && sqlite3_get_autocommit(handle) != 0 &&
        static_cast<std::size_t>(size) >= db_image_.size()) {
      // Pages past the image's end are outside the database its header
      // describes, so they are never read.
      std::memcpy(live, db_image_.data(), db_image_.size());
      return;
    }
    auto image_size = static_cast<sqlite3_int64>(db_image_.size());
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(db_image_.size()));
    if (copy == nullptr) die("out of memory");
    std::memcpy(copy, db_image_.data(), db_image_.size());
    int rc = sqlite3_deserialize(handle, "main", copy, image_size, image_size,
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) die("cannot restore the database: " + std::string(sqlite3_errstr(rc)));
  }

  // PENNAROY_FUZZ_ECHO=1 prints every request and answer (to replay a crash).
  const bool echo_ = std::getenv("PENNAROY_FUZZ_ECHO") != nullptr;
  PreparedChurch church_;
  std::string db_image_;
  fs::path db_file_;
  std::string db_file_bytes_;
  fs::path journal_dir_;
  std::string journal_text_;
  std::string journal_state_text_;
  std::unordered_map<std::string, bool> data_entries_;
  bool touched_files_ = true;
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
