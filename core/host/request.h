#pragma once
// The one way a request reaches the dispatcher, for the window's bridge and
// the headless host alike.
#include <string>
#include <string_view>

#include "access/command.h"

namespace pennaroy {

inline constexpr const char* kMalformedRequestText =
    "malformed request: expected {\"cmd\": NAME, \"args\": OBJECT}";

// Answers one request, the JSON text {"cmd": NAME, "args": OBJECT}, with its
// one answer text, {"ok":VALUE} or {"error":TEXT} (no line feed). "args"
// missing or null reads as an empty object; any other value is handed to
// the command, whose argument reading refuses it.
std::string answer_request(std::string_view text, CommandContext& ctx);

// {"error":TEXT}
std::string error_answer(std::string_view text);

}  // namespace pennaroy
