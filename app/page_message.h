#pragma once
// The one message the window sends to its page extension (page_extension.cpp)
// and the extension's replies. Shared by both sides; header only, so that the
// extension, which runs inside the engine's page process, links nothing of
// the program.

namespace pennaroy::app {

// A large answer: parameters "(s)", the key the page's reply names; one
// descriptor, a sealed memory file holding the answer's ASCII JSON text.
inline constexpr const char* kAnswerMessageName = "pennaroy.answer";
// The page's drop took the answer, parsed, under its key.
inline constexpr const char* kAnswerGivenReply = "pennaroy.answer.given";
// It did not (a malformed message, or no drop in the page): the window
// hands the text over the slower way.
inline constexpr const char* kAnswerNotGivenReply = "pennaroy.answer.not-given";

// The memory the page's process is held to (the engine's memory-pressure
// limit, set by the window).
inline constexpr unsigned kPageMemoryLimitMiB = 1024;

// Where the extension lies, from the folder of the running program: the
// installed layout (bin/ and lib/pennaroy/web-extensions/ under one prefix),
// which the build folder copies.
inline constexpr const char* kPageExtensionDirFromBin = "../lib/pennaroy/web-extensions";

}  // namespace pennaroy::app
