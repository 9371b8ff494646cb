#pragma once
// The program's window: GTK 3 + WebKitGTK 4.1, shared by the shipped program
// and by the WebDriver test build.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pennaroy::app {

// The answer a scripted stand-in gives to a native file dialog: nullopt means
// "no scripted answer, show the real dialog"; an inner nullopt means the user
// cancelled; otherwise the chosen path.
using ScriptedDialogAnswer = std::optional<std::optional<std::string>>;

// The confirmation prompt as the window asks it: Cancel is the default, so
// that Enter or a stray key never says yes to a restore or an archive.
struct PromptRequest {
  std::string title;
  std::string message;
  std::string cancel;
  std::string ok;
};

struct WindowOptions {
  // WebDriver test build only: the web context accepts automation sessions.
  bool allow_automation = false;
  // WebDriver test build only: the page's console messages go to stdout.
  bool console_to_stdout = false;
  // WebDriver test build only: answers native dialogs instead of the user.
  std::function<ScriptedDialogAnswer(const std::string& kind)> scripted_dialog;
  // WebDriver test build only: stands in for the native confirmation prompt.
  // Answers false to let the real prompt show; otherwise it has taken the
  // prompt and calls `answer` (true: OK) once, now or later, on the event
  // loop's thread.
  std::function<bool(const PromptRequest& prompt, std::function<void(bool ok)> answer)>
      prompt_stand_in;
  // WebDriver test build only: the PDF file a print writes without the print
  // dialog; empty (or no function) shows the dialog.
  std::function<std::string()> print_to_file;
  // WebDriver test build only: told of every command once answered: the
  // request's text, the core's time for it in milliseconds (from the
  // request's arrival to its answer text, ready to hand over) and the
  // answer's size in bytes. The window benchmark reads it.
  std::function<void(const std::string& request, double core_ms, std::size_t answer_bytes)>
      command_timing;
  // WebDriver test build only: answers larger than this many bytes are
  // handed to the page apart from the reply (nullopt: the program's own threshold).
  std::optional<std::size_t> answer_by_script_bytes;
  // WebDriver test build only: the page's process runs without the page
  // extension, so large answers take the slower road it stands in for.
  bool without_page_extension = false;
  // WebDriver test build only: the page is drawn through GL, as the engine
  // does by default, instead of by the processor; for the benchmarks that
  // set the two side by side.
  bool draw_through_gl = false;
};

// The program's entry: builds the application context, starts GTK, creates
// the window `main`, runs the set-up of the core and then the event loop.
// Answers the process exit status.
int run(int argc, char** argv, const WindowOptions& options);

}  // namespace pennaroy::app
