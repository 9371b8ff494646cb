#pragma once
// How a command's answer reaches the page. Small answers go back as the
// reply to the page's message, as JSON text. A large one (a sign-in or a
// saved gift at a large church is tens of megabytes) is handed to the page
// first and the reply only names the key it came under: the window sends it
// as a sealed memory file to the page extension, which parses it in the
// page's process and gives the value to the page's drop
// (`__pennaroyAnswers.giveParsed(key, value)`, frontend/invoke.ts), or builds
// it from the row objects the page already holds (`giveReusing`,
// answer_reuse.h); window_bridge.cpp and page_extension.cpp say what each
// step costs. Without
// the extension it goes the slower way, as the string argument of a call on
// the drop (`__pennaroyAnswers.give(key, text)`), which the engine converts
// on the window's main thread at some 40 MB/s.
//
// Pure logic, free of GTK, so it can be tested on its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace pennaroy::app {

// Answers larger than this many bytes are handed over apart from the reply.
inline constexpr std::size_t kAnswerByScriptBytes = std::size_t{1024} * 1024;

// The same JSON text with every character outside ASCII written as a \u
// escape (a pair of them above U+FFFF), which JSON.parse reads back as the
// same string. The engines keep an ASCII text at one byte a character and any
// other at two, so this halves what a large answer costs on its way to the
// page. Non-ASCII bytes only ever stand inside JSON strings, where an escape
// means the same character; an ill-formed sequence is written as U+FFFD, as a
// browser's UTF-8 decoder reads it. Answers `json` itself, unmoved, when it is
// already ASCII.
std::string ascii_json(std::string json);

// A fresh key for one handed-over answer: "k" and 32 hexadecimal digits of a
// random UUID, a plain identifier the page cannot guess in advance.
std::string new_answer_key();

// The body of the function the window calls in the page, on the slower road,
// with two string arguments, `key` and `text` (ASCII JSON text, as
// ascii_json writes it).
inline constexpr std::string_view kGiveAnswerBody = "__pennaroyAnswers.give(key, text);";

// The reply that names the key a handed-over answer came under: {"answerIn":KEY}.
std::string answer_in_reply(std::string_view key);

}  // namespace pennaroy::app
