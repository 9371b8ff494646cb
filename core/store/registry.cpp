#include "store/registry.h"

#include <mutex>
#include <utility>

namespace pennaroy {
namespace {

// A shared pointer under a mutex: installed once at start-up, then read at
// every open and sign-in. A reader holds its own reference, so a test that
// installs other parts never pulls them from under a running reader.
std::mutex& parts_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const RegisteredParts>& installed() {
  static std::shared_ptr<const RegisteredParts> parts = std::make_shared<const RegisteredParts>();
  return parts;
}

}  // namespace

void install_registered_parts(RegisteredParts parts) {
  auto next = std::make_shared<const RegisteredParts>(std::move(parts));
  std::lock_guard lock(parts_mutex());
  installed() = std::move(next);
}

std::shared_ptr<const RegisteredParts> registered_parts() {
  std::lock_guard lock(parts_mutex());
  return installed();
}

}  // namespace pennaroy
