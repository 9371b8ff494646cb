#pragma once
// How a command's answer reaches the page. Small answers go back as the
// reply to the page's message, as JSON text. A large one (a sign-in or a
// saved gift at a large church is tens of megabytes) is handed to the page as
// a script call whose argument is the answer's JSON text; the engine reads
// such a call with its JSON reader, straight into the value, in one piece,
// and the reply only names the key the value came under. A reply is built as
// a JavaScript string in this process and copied again to send it, and the
// engine holds both until its collector runs, seconds later; a script is
// plain bytes here, freed once sent. A read through the scheme, the other
// way, comes to the page in 8 KiB pieces at a few tens of MB/s.
//
// Pure logic, free of GTK, so it can be tested on its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace pennaroy::app {

// Answers larger than this many bytes are handed over as a script call.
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

// The script that hands `answer` (ASCII JSON text, as ascii_json writes it)
// to the page under `key`: `__pennaroyAnswers.KEY(ANSWER);` (frontend/invoke.ts
// keeps the value until the reply takes it), and that reply, {"answerIn":KEY}.
// The answer is copied once, into the script, and freed.
struct ScriptHandOff {
  std::string script;
  std::string reply;
};
ScriptHandOff script_hand_off(std::string answer, std::string_view key);

}  // namespace pennaroy::app
