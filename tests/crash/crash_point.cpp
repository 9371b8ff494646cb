// The crash points' kill switch, shared by the crash-test drivers:
// PENNAROY_CRASH_AT=<point>:<n> kills the process with SIGKILL the n-th time
// it reaches <point> (n = 1 when left out).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "audit/fault_point.h"

namespace pennaroy {

void audit_fault_point(const char* name) {
  static const std::pair<std::string, long> target = [] {
    const char* crash_at = std::getenv("PENNAROY_CRASH_AT");
    if (crash_at == nullptr) return std::pair<std::string, long>{};
    std::string text(crash_at);
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return std::pair<std::string, long>{text, 1};
    return std::pair<std::string, long>{text.substr(0, colon),
                                        std::strtol(text.c_str() + colon + 1, nullptr, 10)};
  }();
  static long hits = 0;
  if (target.first != name) return;
  if (++hits == target.second) {
    ::kill(::getpid(), SIGKILL);
    ::pause();
  }
}

}  // namespace pennaroy
