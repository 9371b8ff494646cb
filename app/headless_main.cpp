// Test host: the same core as the window, driven by JSON lines.
// Each input line is {"cmd": NAME, "args": OBJECT}; each answer line is
// {"ok": VALUE} or {"error": TEXT}, in order, one per request. End of input
// and quit_app end it with status 0; a start-up failure with status 1.
//
// `pennaroy-headless --list-commands` instead writes the command table as
// JSON (host/command_listing.h), found on a throwaway data folder.
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "host/command_listing.h"
#include "host/dispatch.h"
#include "host/request.h"
#include "host/startup.h"

namespace {

class HeadlessApp : public pennaroy::AppHandle {
 public:
  explicit HeadlessApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
  pennaroy::Result<std::filesystem::path> app_data_dir() const override { return dir_; }
  // Like the window's event loop, the host carries out an exit after the
  // command that asked for it has been answered.
  void exit(int status) override { exit_status_ = status; }
  std::optional<int> exit_status() const { return exit_status_; }

 private:
  std::filesystem::path dir_;
  std::optional<int> exit_status_;
};

// The listing runs every command once on blank arguments, so it gets a data
// folder of its own, made here and removed after, never the user's.
int list_commands() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "pennaroy-listing-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "pennaroy-headless: no temporary folder: %s\n", std::strerror(errno));
    return 1;
  }
  const std::filesystem::path dir = pattern;
  int status = 0;
  {
    auto state = pennaroy::setup_app_state(dir);
    if (!state) {
      std::fprintf(stderr, "pennaroy-headless: start-up failed: %s\n", state.error().c_str());
      status = 1;
    } else {
      HeadlessApp app(dir);
      pennaroy::CommandContext ctx{**state, app, nullptr};
      try {
        std::cout << pennaroy::list_command_arguments(pennaroy::command_table(), ctx) << '\n';
      } catch (const std::exception& e) {
        std::fprintf(stderr, "pennaroy-headless: listing failed: %s\n", e.what());
        status = 1;
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list-commands") == 0) return list_commands();
  auto dir = pennaroy::resolve_app_data_dir();
  if (!dir) {
    std::fprintf(stderr, "pennaroy-headless: start-up failed: %s\n", dir.error().c_str());
    return 1;
  }
  auto state = pennaroy::setup_app_state(*dir);
  if (!state) {
    std::fprintf(stderr, "pennaroy-headless: start-up failed: %s\n", state.error().c_str());
    return 1;
  }
  HeadlessApp app(*dir);
  pennaroy::CommandContext ctx{**state, app, nullptr};

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::cout << pennaroy::answer_request(line, ctx) << '\n' << std::flush;
    if (const auto status = app.exit_status()) return *status;
  }
  return 0;
}
