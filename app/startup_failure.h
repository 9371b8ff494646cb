#pragma once
// A start-up that failed, shown to the person who started the program.
#include <functional>
#include <string>

namespace pennaroy::app {

// The first line of what a failed start-up says, on standard error (before
// ": " and the reason) and in its dialog.
inline constexpr const char* kCouldNotStartText = "Pennaroy could not start";

// Once `run` has ended with a failed start-up, shows its reason (the core's
// text, as standard error carried it) in a native error dialog and waits for
// it to be closed: started from a desktop menu, standard error reaches no
// one. Does nothing when start-up did not fail or there is no display.
// `shown` (the test build) receives the dialog's texts as drawn, a line
// each, once it is on screen.
void show_startup_failure(const std::function<void(const std::string& texts)>& shown = {});

}  // namespace pennaroy::app
