// The crash points' kill switch, shared by the crash-test drivers:
// PENNAROY_CRASH_AT=<point>:<n> kills the process with SIGKILL the n-th time
// it reaches <point> (n = 1 when left out).
//
// PENNAROY_PAUSE_AT=<point>:<n> with PENNAROY_PAUSE_FILE=<path> holds the
// process there instead, so that a test can run something else at that very
// step: it writes <path>.reached, then waits until <path> exists (a minute
// at most, so a test that fails never leaves it waiting).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "audit/fault_point.h"

namespace pennaroy {

namespace {

std::pair<std::string, long> point_of(const char* variable) {
  const char* at = std::getenv(variable);
  if (at == nullptr) return {};
  std::string text(at);
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return {text, 1};
  return {text.substr(0, colon), std::strtol(text.c_str() + colon + 1, nullptr, 10)};
}

void pause_until_released() {
  const char* file = std::getenv("PENNAROY_PAUSE_FILE");
  if (file == nullptr) return;
  const std::filesystem::path release = file;
  { std::ofstream(release.string() + ".reached") << "reached\n"; }
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(release) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

void audit_fault_point(const char* name) {
  static const std::pair<std::string, long> crash = point_of("PENNAROY_CRASH_AT");
  static const std::pair<std::string, long> pause = point_of("PENNAROY_PAUSE_AT");
  static long crash_hits = 0;
  static long pause_hits = 0;
  if (crash.first == name && ++crash_hits == crash.second) {
    ::kill(::getpid(), SIGKILL);
    ::pause();
  }
  if (pause.first == name && ++pause_hits == pause.second) pause_until_released();
}

}  // namespace pennaroy
