// Test build of the window, never installed: it accepts WebDriver automation
// sessions, and its native file dialogs can be answered by a script.
//
// PENNAROY_TEST_DIALOG_ANSWERS names a text file; each dialog takes its first
// line as the answer and removes it: a path is the chosen path, an empty line
// or "<cancel>" is a cancelled dialog. Without the file (or once it is used
// up) the real dialog opens.
//
// PENNAROY_TEST_PRINT_TO names a PDF file: a print writes it instead of the
// page's print function (a later print replaces it).
//
// PENNAROY_TEST_ANSWER_BY_FETCH_BYTES: command answers larger than this many
// bytes are read by the page through the scheme (0: every answer), so that
// the tests' small churches take the road a large church's answers take.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "window.h"

namespace {

pennaroy::app::ScriptedDialogAnswer next_scripted_answer(const std::string&) {
  const char* file = std::getenv("PENNAROY_TEST_DIALOG_ANSWERS");
  if (file == nullptr || *file == '\0') return std::nullopt;
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string first;
  if (!std::getline(in, first)) return std::nullopt;
  std::stringstream rest;
  rest << in.rdbuf();
  in.close();
  std::ofstream out(file, std::ios::trunc);
  out << rest.str();
  if (first.empty() || first == "<cancel>") return std::optional<std::string>();
  return std::optional<std::string>(first);
}

}  // namespace

int main(int argc, char** argv) {
  pennaroy::app::WindowOptions options;
  options.allow_automation = true;
  options.console_to_stdout = true;
  options.scripted_dialog = next_scripted_answer;
  options.print_to_file = [] {
    const char* file = std::getenv("PENNAROY_TEST_PRINT_TO");
    return std::string(file == nullptr ? "" : file);
  };
  if (const char* bytes = std::getenv("PENNAROY_TEST_ANSWER_BY_FETCH_BYTES");
      bytes != nullptr && *bytes != '\0') {
    options.answer_by_fetch_bytes = std::strtoull(bytes, nullptr, 10);
  }
  return pennaroy::app::run(argc, argv, options);
}
