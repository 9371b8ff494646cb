// Test build of the window, never installed: it accepts WebDriver automation
// sessions, and its native file dialogs can be answered by a script.
//
// PENNAROY_TEST_DIALOG_ANSWERS names a text file; each dialog takes its first
// line as the answer and removes it: a path is the chosen path, an empty line
// or "<cancel>" is a cancelled dialog. Without the file (or once it is used
// up) the real dialog opens.
//
// PENNAROY_TEST_PROMPT_LOG and PENNAROY_TEST_PROMPT_ANSWERS name two text
// files that stand in for the confirmation prompt: each prompt appends what it
// was asked for to the log as one JSON line ({"title", "message", "buttons":
// [cancel, ok], "default"}) and stays open until the answers file has a first
// line, "ok" or "cancel", which it takes and removes. Without them the real
// prompt opens.
//
// PENNAROY_TEST_COMMAND_TIMES names a text file where each command answered
// appends {"cmd", "coreMs", "bytes", "args"} as one JSON line: the core's
// time, the answer's size and a small request's arguments, for the window
// benchmark.
//
// PENNAROY_TEST_PRINT_TO names a PDF file: a print writes it instead of the
// page's print function (a later print replaces it).
//
// PENNAROY_TEST_ANSWER_BY_SCRIPT_BYTES: command answers larger than this many
// bytes are handed to the page apart from the reply (0: every answer), so that
// the tests' small churches take the road a large church's answers take.
//
// PENNAROY_TEST_NO_PAGE_EXTENSION=1: the page's process runs without the page
// extension, so those answers take the slower road that stands in for it.
//
// PENNAROY_TEST_STARTUP_FAILURE_LOG names a text file: when start-up fails,
// the dialog that says so writes there the texts it shows, a line each, once
// it is on screen (it stays open until closed, as the shipped program's).
//
// PENNAROY_TEST_DRAW_THROUGH_GL=1: the page is drawn through GL, the engine's
// default, rather than by the processor as the program draws it; for the
// benchmarks that compare the two.
#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "startup_failure.h"
#include "window.h"

namespace {

// Takes the first line of a text file, leaving the rest; nullopt when the
// file is missing or empty.
std::optional<std::string> take_first_line(const std::string& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string first;
  if (!std::getline(in, first)) return std::nullopt;
  std::stringstream rest;
  rest << in.rdbuf();
  in.close();
  std::ofstream out(file, std::ios::trunc);
  out << rest.str();
  return first;
}

pennaroy::app::ScriptedDialogAnswer next_scripted_answer(const std::string&) {
  const char* file = std::getenv("PENNAROY_TEST_DIALOG_ANSWERS");
  if (file == nullptr || *file == '\0') return std::nullopt;
  std::optional<std::string> first = take_first_line(file);
  if (!first) return std::nullopt;
  if (first->empty() || *first == "<cancel>") return std::optional<std::string>();
  return std::optional<std::string>(*first);
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool stand_in_for_prompt(const pennaroy::app::PromptRequest& prompt,
                         std::function<void(bool)> answer) {
  const std::string log = env_text("PENNAROY_TEST_PROMPT_LOG");
  const std::string answers = env_text("PENNAROY_TEST_PROMPT_ANSWERS");
  if (log.empty() || answers.empty()) return false;
  {
    const nlohmann::json asked = {{"title", prompt.title},
                                  {"message", prompt.message},
                                  {"buttons", {prompt.cancel, prompt.ok}},
                                  {"default", prompt.cancel}};
    std::ofstream out(log, std::ios::app);
    out << asked.dump() << '\n';
  }
  struct Waiting {
    std::string answers;
    std::function<void(bool)> answer;
  };
  // Polled from the event loop, which goes on serving the window meanwhile,
  // as it does while the real prompt is open.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer data) -> gboolean {
        auto* waiting = static_cast<Waiting*>(data);
        auto line = take_first_line(waiting->answers);
        if (!line) return G_SOURCE_CONTINUE;
        waiting->answer(*line == "ok");
        return G_SOURCE_REMOVE;
      },
      new Waiting{answers, std::move(answer)},
      [](gpointer data) { delete static_cast<Waiting*>(data); });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pennaroy::app::WindowOptions options;
  options.allow_automation = true;
  options.console_to_stdout = true;
  options.scripted_dialog = next_scripted_answer;
  options.prompt_stand_in = stand_in_for_prompt;
  if (const std::string times = env_text("PENNAROY_TEST_COMMAND_TIMES"); !times.empty()) {
    options.command_timing = [times](const std::string& request, double core_ms,
                                     std::size_t bytes) {
      const auto parsed = nlohmann::json::parse(request, nullptr, false);
      const std::string cmd =
          parsed.is_object() && parsed.contains("cmd") && parsed["cmd"].is_string()
              ? parsed["cmd"].get<std::string>()
              : "";
      std::ofstream out(times, std::ios::app);
      nlohmann::json line{{"cmd", cmd}, {"coreMs", core_ms}, {"bytes", bytes}};
      // A small request's arguments too, so the benchmark can make the same call again.
      if (request.size() < 4096 && parsed.is_object() && parsed.contains("args"))
        line["args"] = parsed["args"];
      out << line.dump() << '\n';
    };
  }
  options.print_to_file = [] {
    const char* file = std::getenv("PENNAROY_TEST_PRINT_TO");
    return std::string(file == nullptr ? "" : file);
  };
  if (const char* bytes = std::getenv("PENNAROY_TEST_ANSWER_BY_SCRIPT_BYTES");
      bytes != nullptr && *bytes != '\0') {
    options.answer_by_script_bytes = std::strtoull(bytes, nullptr, 10);
  }
  if (const char* off = std::getenv("PENNAROY_TEST_NO_PAGE_EXTENSION"); off != nullptr)
    options.without_page_extension = std::string_view(off) == "1";
  if (const char* gl = std::getenv("PENNAROY_TEST_DRAW_THROUGH_GL"); gl != nullptr)
    options.draw_through_gl = std::string_view(gl) == "1";
  const int status = pennaroy::app::run(argc, argv, options);
  if (status != 0) {
    const std::string log = env_text("PENNAROY_TEST_STARTUP_FAILURE_LOG");
    pennaroy::app::show_startup_failure([log](const std::string& texts) {
      if (log.empty()) return;
      std::ofstream out(log, std::ios::trunc);
      out << texts;
    });
  }
  return status;
}
