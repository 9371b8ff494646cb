// Test host: the same core as the window, driven by JSON lines.
// Each input line is {"cmd": NAME, "args": OBJECT}; each answer line is
// {"ok": VALUE} or {"error": TEXT}, in order, one per request. End of input
// and quit_app end it with status 0; a start-up failure with status 1.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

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

}  // namespace

int main() {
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
