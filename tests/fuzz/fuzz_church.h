#pragma once
// What both fuzz targets share: a sandbox that every path of theirs stays
// in, a configured church with an Admin, a Treasurer and a Viewer signed in
// under fixed tokens and a small ledger in every subsystem, and the oracle
// that every answer is one well-formed line.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "access/command.h"
#include "access/state.h"

namespace pennaroy::fuzz {

// 2026-06-15 12:00:00 UTC: sessions never run out and logo names are stable.
inline constexpr std::int64_t kFixedNow = 1781524800;

// The prepared users, their passwords and their sessions' tokens (the
// dictionaries name them so the fuzzer can reach every role's paths).
struct PreparedUser {
  const char* username;
  const char* password;
  const char* role;
  const char* token;
};
inline constexpr PreparedUser kUsers[] = {
    {"admin", "admin-pass-1", "Admin", "admin-session"},
    {"treasurer", "treasurer-pass-1", "Treasurer", "treasurer-session"},
    {"viewer", "viewer-pass-1", "Viewer", "viewer-session"},
};

// The password of the prepared encrypted backups.
inline constexpr const char* kBackupPassword = "backup-pass-1";

[[noreturn]] void die(const std::string& what);

// Every folder a target writes to lies below `root`: the data folder, the
// exports, the backups a command writes, and the prepared backups the
// restores read.
struct Sandbox {
  std::filesystem::path root;
  std::filesystem::path data_dir;
  std::filesystem::path exports;
  std::filesystem::path backups;
  std::filesystem::path sources;
};

// Below $PENNAROY_FUZZ_SANDBOX, else /dev/shm (the journal's fsync calls
// then cost nothing), else the temporary folder; HOME and the XDG folders
// are pointed inside it. Sandboxes of earlier runs whose process is gone are
// removed first.
Sandbox make_sandbox();

// Dies, printing the request, unless the answer is one line of strict JSON
// in UTF-8, an object with exactly one member, "ok" or "error" (a string).
void check_answer(std::string_view request, const std::string& answer);
// Dies when a command left a lock poisoned: the program would refuse every
// later command until it is restarted.
void check_locks(const AppState& state, std::string_view request);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Removes every entry of `dir` whose name is not in `keep`.
void remove_entries_except(const std::filesystem::path& dir,
                           const std::unordered_map<std::string, bool>& keep);

class FuzzApp : public AppHandle {
 public:
  explicit FuzzApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Result<std::filesystem::path> app_data_dir() const override { return dir_; }
  void exit(int status) override { exit_status_ = status; }
  std::optional<int> exit_status_;

 private:
  std::filesystem::path dir_;
};

// The church every input starts from, made once per process through the
// program's own commands: the profile, three users signed in under the
// tokens of kUsers, two funds and two accounts, a donor, a closed and an
// open weekly batch, donations in and out of a batch, an expense, a
// transfer, a single remittance and a batch of two, January 2026 closed.
// The records' ids are 1 and up in creation order, so the seeds can name
// them.
class PreparedChurch {
 public:
  PreparedChurch();
  ~PreparedChurch();

  // Asks one request and answers its "ok" value; dies on an error answer.
  nlohmann::json ask(const nlohmann::json& request);
  // One request line answered as the window would, with the oracles run.
  std::string answer(std::string_view request);

  // Backups of the prepared church in `box().sources`: "folder-backup" (a
  // folder backup), "church.bwbackup" (encrypted under kBackupPassword),
  // "empty-folder" and "not-a-backup.bwbackup".
  void make_backup_sources();

  const Sandbox& box() const { return box_; }
  AppState& state() { return *state_; }
  FuzzApp& app() { return app_; }
  const std::unordered_map<std::string, LocalSession>& sessions() const { return sessions_; }

 private:
  void prepare_users();
  void prepare_ledger();

  Sandbox box_;
  FuzzApp app_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandContext> ctx_;
  std::unordered_map<std::string, LocalSession> sessions_;
};

}  // namespace pennaroy::fuzz
