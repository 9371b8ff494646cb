// Fuzz target: every line of an input is one request line, answered by
// answer_request (the request handling of the window and pennaroy-headless)
// on a fresh copy of a configured church with an Admin, a Treasurer and a
// Viewer signed in.
//
// Speed matters more than anything else here (a fuzzer finds faults in
// proportion to the inputs it runs), so the prepared church is made once and
// each input starts from copies kept in memory: the database image through
// sqlite3_deserialize, the journal's two files rewritten from strings, the
// session and attempt tables assigned. The data folder lives on a memory file
// system where there is one, so the journal's fsync calls cost nothing.
//
// Oracles besides the sanitizers: every answer is one line of strict JSON
// (valid UTF-8), an object with exactly one member, "ok" or "error" (a
// string); and no command leaves a lock poisoned, which would make the
// program refuse every later command until it is restarted.
#include <argon2.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "audit/journal.h"
#include "base/args.h"
#include "base/clock.h"
#include "base/data_folder.h"
#include "host/request.h"
#include "host/startup.h"

namespace fs = std::filesystem;

// Password hashing at the program's cost (19 MiB, two passes) would make every
// input that signs in, creates a user or changes a password take tens of
// milliseconds. The fuzzer looks for faults in request handling, not in
// libargon2, so this target hashes with the smallest parameters the library
// accepts. The stored strings name their parameters, so verification of these
// hashes is as cheap; hashes at the full cost never occur in the prepared
// church. This definition takes the place of the library's for this program.
extern "C" int argon2id_hash_encoded(const uint32_t, const uint32_t, const uint32_t parallelism,
                                     const void* pwd, const size_t pwdlen, const void* salt,
                                     const size_t saltlen, const size_t hashlen, char* encoded,
                                     const size_t encodedlen) {
  return argon2_hash(1, 8 * parallelism, parallelism, pwd, pwdlen, salt, saltlen, nullptr, hashlen,
                     encoded, encodedlen, Argon2_id, ARGON2_VERSION_NUMBER);
}

namespace {

using namespace pennaroy;

// 2026-06-15 12:00:00 UTC: sessions never run out and logo names are stable.
constexpr std::int64_t kFixedNow = 1781524800;

// The prepared users, their passwords and their sessions' tokens (the
// dictionary names them so the fuzzer can reach every role's paths).
struct PreparedUser {
  const char* username;
  const char* password;
  const char* role;
  const char* token;
};
constexpr PreparedUser kUsers[] = {
    {"admin", "admin-pass-1", "Admin", "admin-session"},
    {"treasurer", "treasurer-pass-1", "Treasurer", "treasurer-session"},
    {"viewer", "viewer-pass-1", "Viewer", "viewer-session"},
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "request fuzz target: %s\n", what.c_str());
  std::abort();
}

class FuzzApp : public AppHandle {
 public:
  explicit FuzzApp(fs::path dir) : dir_(std::move(dir)) {}
  Result<fs::path> app_data_dir() const override { return dir_; }
  void exit(int status) override { exit_status_ = status; }
  std::optional<int> exit_status_;

 private:
  fs::path dir_;
};

struct Sandbox {
  fs::path root;
  fs::path data_dir;
  fs::path exports;
};

// Sandboxes of earlier runs whose process is gone (a crash skips clean-up).
void remove_stale_sandboxes(const fs::path& base) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    constexpr std::string_view kPrefix = "pennaroy-fuzz-";
    if (!name.starts_with(kPrefix)) continue;
    long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove_all(entry.path(), ec);
    }
  }
}

Sandbox make_sandbox() {
  fs::path base;
  if (const char* dir = std::getenv("PENNAROY_FUZZ_SANDBOX"); dir != nullptr && *dir != '\0') {
    base = dir;
  } else if (std::error_code ec; fs::is_directory("/dev/shm", ec)) {
    base = "/dev/shm";
  } else {
    base = fs::temp_directory_path();
  }
  remove_stale_sandboxes(base);
  Sandbox box;
  box.root = base / ("pennaroy-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(box.root, ec);
  box.data_dir = box.root / "data";
  box.exports = box.root / "exports";
  fs::create_directories(box.root / "home", ec);
  fs::create_directories(box.exports, ec);
  if (ec) die("cannot create the sandbox " + box.root.string() + ": " + ec.message());
  // Nothing the commands look up in the environment leads out of the sandbox.
  ::setenv("HOME", (box.root / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (box.root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (box.root / "home").c_str(), 1);
  return box;
}

// save_text_file writes wherever its path points. Its requests get a path
// inside the sandbox instead (blank paths stay blank, so the refusal is still
// reached; a path ending in a slash names a missing folder, so the write
// failure is too). Every other line is handed on unchanged.
std::optional<std::string> sandboxed_export(std::string_view line, const Sandbox& box) {
  auto request = parse_request(line);
  if (!request || !request->is_object()) return std::nullopt;
  auto cmd = request->find("cmd");
  if (cmd == request->end() || !cmd->is_string() || *cmd != "save_text_file") return std::nullopt;
  auto args = request->find("args");
  if (args == request->end() || !args->is_object()) return std::nullopt;
  auto path = args->find("path");
  if (path == args->end() || !path->is_string()) return std::nullopt;
  const std::string& given = path->get_ref<const std::string&>();
  if (given.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  *path = given.back() == '/' ? (box.exports / "missing" / "export.txt").string()
                              : (box.exports / "export.txt").string();
  return request->dump();
}

void check_answer(std::string_view line, const std::string& answer) {
  auto fault = [&](const char* what) {
    die(std::string(what) + "\n  request: " + std::string(line) + "\n  answer: " + answer);
  };
  if (answer.find('\n') != std::string::npos) fault("the answer spans more than one line");
  if (!nlohmann::json::accept(answer)) fault("the answer is not strict JSON in UTF-8");
  auto value = nlohmann::json::parse(answer);
  if (!value.is_object() || value.size() != 1) fault("the answer is not a one-member object");
  if (!value.contains("ok") && !(value.contains("error") && value["error"].is_string())) {
    fault("the answer is neither {\"ok\": VALUE} nor {\"error\": TEXT}");
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) die("cannot restore " + path.string());
}

class Harness {
 public:
  Harness() : box_(make_sandbox()), app_(box_.data_dir) {
    set_clock_source_for_testing([] { return kFixedNow; });
    auto state = setup_app_state(box_.data_dir);
    if (!state) die("start-up failed: " + state.error());
    state_ = std::move(*state);
    ctx_ = std::make_unique<CommandContext>(CommandContext{*state_, app_, nullptr});
    prepare_church();
    take_snapshot();
  }

  ~Harness() {
    std::error_code ec;
    fs::remove_all(box_.root, ec);
  }

  void run(std::string_view input) {
    restore();
    std::size_t start = 0;
    while (start <= input.size() && !app_.exit_status_) {
      std::size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      std::string_view line = input.substr(start, end - start);
      start = end + 1;
      // The host reads lines with getline and skips blank ones.
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      auto rewritten = sandboxed_export(line, box_);
      std::string_view request = rewritten ? std::string_view(*rewritten) : line;
      std::string answer = answer_request(request, *ctx_);
      if (echo_) std::fprintf(stderr, "> %.*s\n< %s\n", static_cast<int>(request.size()),
                              request.data(), answer.c_str());
      check_answer(request, answer);
      if (state_->db.is_poisoned() || state_->sessions.is_poisoned() ||
          state_->auth_attempts.is_poisoned() || state_->journal.is_poisoned()) {
        die("a command left a lock poisoned\n  request: " + std::string(request));
      }
    }
  }

 private:
  nlohmann::json ask(const nlohmann::json& request) {
    std::string answer = answer_request(request.dump(), *ctx_);
    auto value = nlohmann::json::parse(answer);
    if (!value.contains("ok")) die("preparing the church: " + request.dump() + " -> " + answer);
    return value["ok"];
  }

  void prepare_church() {
    ask({{"cmd", "accept_legal_terms"},
         {"args", {{"input", {{"termsVersion", "2026-05-22.1"}, {"language", "English"},
                              {"accepted", true}}}}}});
    const PreparedUser& admin = kUsers[0];
    nlohmann::json setup = ask(
        {{"cmd", "create_initial_setup"},
         {"args",
          {{"input",
            {{"churchName", "Grace Chapel"}, {"address", "1 Main St"}, {"city", "Brackwold"},
             {"state", "TX"}, {"zipCode", "75001"}, {"phone", "555-0100"},
             {"email", "office@example.org"}, {"defaultLanguage", "en"},
             {"dateFormat", "MM/DD/YYYY"}, {"logoPath", ""}, {"fullName", "Ada Admin"},
             {"username", admin.username}, {"password", admin.password}}}}}});
    std::unordered_map<std::string, std::string> tokens;
    tokens[admin.username] = setup.at("sessionToken").get<std::string>();
    for (const PreparedUser& user : kUsers) {
      if (user.username == admin.username) continue;
      ask({{"cmd", "create_user"},
           {"args",
            {{"input", {{"fullName", std::string(user.role) + " User"},
                        {"username", user.username}, {"password", user.password},
                        {"role", user.role}}},
             {"sessionToken", tokens[admin.username]}}}});
      nlohmann::json snapshot = ask(
          {{"cmd", "login"},
           {"args", {{"input", {{"username", user.username}, {"password", user.password}}}}}});
      tokens[user.username] = snapshot.at("sessionToken").get<std::string>();
    }
    // Sessions under tokens the dictionary knows instead of random ones.
    auto sessions = state_->sessions.lock();
    if (!sessions) die(sessions.error());
    std::unordered_map<std::string, LocalSession> renamed;
    for (const PreparedUser& user : kUsers) {
      auto it = (*sessions)->find(tokens[user.username]);
      if (it == (*sessions)->end()) die(std::string("no session for ") + user.username);
      renamed[user.token] = it->second;
    }
    **sessions = std::move(renamed);
  }

  void take_snapshot() {
    auto db = state_->db.lock();
    if (!db) die(db.error());
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize((*db)->handle(), "main", &size, 0);
    if (image == nullptr) die("cannot serialise the prepared database");
    db_image_.assign(reinterpret_cast<const char*>(image), static_cast<std::size_t>(size));
    sqlite3_free(image);
    // Bytes 18 and 19 name the journal mode; an in-memory image cannot be in
    // WAL mode, so the copy is marked as a rollback-journal database.
    if (db_image_.size() > 19) db_image_[18] = db_image_[19] = 1;
    journal_dir_ = box_.data_dir / kJournalDirName;
    journal_text_ = read_file(journal_dir_ / kJournalFileName);
    journal_state_text_ = read_file(journal_dir_ / kJournalStateFileName);
    auto sessions = state_->sessions.lock();
    if (!sessions) die(sessions.error());
    sessions_ = **sessions;
  }

  void restore() {
    {
      auto db = state_->db.lock();
      if (!db) die(db.error());
      restore_database((*db)->handle());
    }
    write_file(journal_dir_ / kJournalFileName, journal_text_);
    write_file(journal_dir_ / kJournalStateFileName, journal_state_text_);
    **state_->sessions.lock() = sessions_;
    (*state_->auth_attempts.lock())->clear();
    app_.exit_status_.reset();
  }

  // The first restore turns the connection's database into an in-memory copy
  // of the image. Later ones copy the image over that memory in place: the
  // page cache is dropped because the file change counter differs, but the
  // schema cookie is the same, so SQLite does not parse the schema again
  // (which would cost more than the rest of a typical input).
  void restore_database(sqlite3* handle) {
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
  Sandbox box_;
  FuzzApp app_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandContext> ctx_;
  std::string db_image_;
  fs::path journal_dir_;
  std::string journal_text_;
  std::string journal_state_text_;
  std::unordered_map<std::string, LocalSession> sessions_;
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
