#include "base/uuid.h"

#include <uuid/uuid.h>

namespace pennaroy {

std::string random_uuid_v4() {
  uuid_t raw;
  // libuuid draws from getrandom(2) and sets the version and variant bits.
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

}  // namespace pennaroy
