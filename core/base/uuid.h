#pragma once
// Random identifiers: event keys and session tokens.
#include <string>

namespace pennaroy {

// A random version-4 UUID in 36-character lower-case hyphenated form, from
// the operating system's random source.
std::string random_uuid_v4();

}  // namespace pennaroy
