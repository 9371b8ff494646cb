// The headless host as a separate process: one JSON request per input line,
// one answer line per request, in order; its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "access_test_support.h"

using namespace pennaroy::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A missing or unreadable file gives an empty string, since the failed stream yields no
// characters.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// getline splits on '\n' only: a last line without a line end still counts, and a '\r' stays part
// of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One finished run: exit status, the output split into answer lines, and the raw standard output
// and error.
struct HostRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::vector<std::string> answers;
  std::string out;
  std::string err;
};

// Runs the host once with `input` as its whole standard input.
HostRun run_host(const fs::path& xdg, const fs::path& scratch, const std::string& input) {
  // The files sit in scratch and are truncated on each call, so a later run replaces an earlier
  // run's files.
  const fs::path in_path = scratch / "stdin.txt";
  const fs::path out_path = scratch / "stdout.txt";
  const fs::path err_path = scratch / "stderr.txt";
  {
    // The inner block closes the stream, so the whole input is on disk before the child opens it.
    std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
    in << input;
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  // In the child, the three files replace standard input, output and error before the host is
  // executed.
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 marks a failed open and 127 a failed exec, so either shows as the run's status instead
    // of breaking the test process.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // XDG_DATA_HOME points the host at the temporary folder, where it prepares its data folder.
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    execl(PENNAROY_HEADLESS_BIN, PENNAROY_HEADLESS_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  // The parent reads the output files only after the child has ended, so they are complete.
  waitpid(pid, &wstatus, 0);
  HostRun run;
  // A host ended by a signal gives -1.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = read_file(out_path);
  run.answers = lines_of(run.out);
  run.err = read_file(err_path);
  return run;
}

// An answer line: exactly one member, "ok" or "error".
json answer(const std::string& line) {
  // json::parse throws on a line that is not JSON, which fails the test.
  json a = json::parse(line);
  EXPECT_TRUE(a.is_object() && a.size() == 1 && (a.contains("ok") || a.contains("error"))) << line;
  return a;
}

// {"a":{"a":...1...}} with `levels` objects.
std::string deeply_nested_args(std::size_t levels) {
  // For levels 2 the text is {"a":{"a":1}}; the test below uses 100000 levels.
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
  text += "1";
  text.append(levels, '}');
  return text;
}

}  // namespace

// All lines go in as one standard input, and answer i must belong to step i, so one missing or
// extra answer shifts every later check.
TEST(HeadlessHost, AnswersEveryRequestLineInOrderAndGoesOnAfterBadLines) {
  TempDir xdg;
  TempDir scratch;
  struct Step {
    std::string line;
    std::string expected;  // the whole answer line, or "" to match `piece` only
    std::string piece;
  };
  // The steps cover lines that are not a request object, duplicate keys, missing or null args,
  // command names that differ only in case or a trailing space, wrongly typed fields, a command
  // needing a window, and a line ending in '\r'.
  const std::vector<Step> steps = {
      {R"({"cmd":"is_configured","args":{}})", R"({"ok":false})", ""},
      {"not json", "", "malformed request"},
      {R"([1,2])", "", "malformed request"},
      {R"("is_configured")", "", "malformed request"},
      {R"({"args":{}})", "", "malformed request"},
      {R"({"cmd":5,"args":{}})", "", "malformed request"},
      {R"({"cmd":"is_configured","args":{}} trailing)", "", "malformed request"},
      {R"({"cmd":"login","args":{"input":1,"input":2}})", "", "duplicate field `input`"},
      {R"({"cmd":"has_accepted_legal_terms"})", R"({"ok":false})", ""},
      {R"({"cmd":"has_accepted_legal_terms","args":null})", R"({"ok":false})", ""},
      {R"({"cmd":"logout","args":null})", "",
       "invalid args `sessionToken` for command `logout`: command logout missing required key "
       "sessionToken"},
      {R"({"cmd":"Login","args":{}})", R"({"error":"command Login not found"})", ""},
      {R"({"cmd":"login ","args":{}})", R"({"error":"command login  not found"})", ""},
      {R"({"cmd":"create_fund","args":{"input":{},"sessionToken":"x"}})",
       R"x({"error":"invalid args `input` for command `create_fund`: missing field `name` (struct NewFundInput)"})x",
       ""},
      {R"({"cmd":"list_conference_remittance_batchesX"})",
       R"({"error":"command list_conference_remittance_batchesX not found"})", ""},
      {R"({"cmd":"logout"})", "",
       "invalid args `sessionToken` for command `logout`: command logout missing required key "
       "sessionToken"},
      {R"({"cmd":"list_funds","args":{"sessionToken":1e2}})", "",
       "invalid args `sessionToken` for command `list_funds`"},
      {R"({"cmd":"login","args":{"input":{"username":"a","username":"b","password":"p"}}})", "",
       "invalid args `input` for command `login`: duplicate field `username` (struct LoginInput)"},
      {R"({"cmd":"print_current_window","args":{}})",
       R"({"error":"Printing is not available: this program has no window to print."})", ""},
      {"{\"cmd\":\"is_configured\"}\r", R"({"ok":false})", ""},
      {R"({"cmd":"logout","args":{"sessionToken":"caf\u00e9 \"x\""}})", R"({"ok":null})", ""},
      // The parser's message quotes the bad byte; the answer carries U+FFFD instead.
      {"{\"cmd\":\"\xff\"}", "", "malformed request: invalid JSON"},
      {"{\"cmd\":\"is_configured\",\"args\":" + deeply_nested_args(100000) + "}", "",
       "malformed request: invalid JSON: arrays and objects nested deeper than 100 levels"},
  };
  std::string input;
  for (const auto& s : steps) input += s.line + "\n";
  // Empty and whitespace-only lines get no answer, which is why the count below is steps plus one.
  input += "\n   \n";                                // blank lines are no requests
  input += R"({"cmd":"has_accepted_legal_terms"})";  // the last line needs no line end

  HostRun run = run_host(xdg.path(), scratch.path(), input);
  EXPECT_EQ(run.status, 0) << run.err;
  // ASSERT, since the loop indexes every answer.
  ASSERT_EQ(run.answers.size(), steps.size() + 1) << run.out;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].line);
    json a = answer(run.answers[i]);
    // A non-empty expected value must match the whole line; otherwise the answer must be an error
    // holding piece.
    if (!steps[i].expected.empty()) {
      EXPECT_EQ(run.answers[i], steps[i].expected);
    } else {
      ASSERT_TRUE(a.contains("error")) << run.answers[i];
      EXPECT_NE(a["error"].get<std::string>().find(steps[i].piece), std::string::npos)
          << run.answers[i];
    }
  }
  // The final request, sent without a line end, is answered too.
  EXPECT_EQ(run.answers.back(), R"({"ok":false})");
  // Bad requests are answered on standard output only; nothing reaches standard error.
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(HeadlessHost, QuitAppAnswersThenEndsWithStatusZero) {
  TempDir xdg;
  TempDir scratch;
  HostRun run = run_host(xdg.path(), scratch.path(),
                         "{\"cmd\":\"is_configured\"}\n"
                         "{\"cmd\":\"quit_app\",\"args\":{\"anything\":[1]}}\n"
                         "{\"cmd\":\"is_configured\"}\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // quit_app answers null whatever its args are, and the host stops, so the third request gets no
  // answer.
  EXPECT_EQ(run.answers, (std::vector<std::string>{R"({"ok":false})", R"({"ok":null})"}));

  // End of input alone ends it with status 0, also with no request at all.
  HostRun empty = run_host(xdg.path(), scratch.path(), "");
  // The same data home is reused, so this run finds what the first one prepared.
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_TRUE(empty.out.empty());
  // The data folder was prepared by start-up.
  EXPECT_TRUE(fs::exists(xdg.path() / "org.pennaroy.bookkeeping" / "brackwold.sqlite3"));
}

// Each case breaks the data home before start-up; the host must exit with 1, write nothing to
// standard output and report the failure on standard error.
TEST(HeadlessHost, AStartUpFailurePrintsItsCauseAndExitsWithOne) {
  TempDir scratch;
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> prepare;  // given XDG_DATA_HOME
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"database is a text file",
       [](const fs::path& xdg) {
         fs::create_directories(xdg / "org.pennaroy.bookkeeping");
         // A text file where the database file is expected.
         std::ofstream(xdg / "org.pennaroy.bookkeeping" / "brackwold.sqlite3")
             << "not a database\n";
       },
       "file is not a database"},
      {"data folder is a file",
       [](const fs::path& xdg) {
         fs::create_directories(xdg);
         // A plain file where the data folder is expected; its cause is "", which find matches in
         // any text, so only the prefix is checked.
         std::ofstream(xdg / "org.pennaroy.bookkeeping") << "x";
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir xdg;
    c.prepare(xdg.path());
    // Each case gets its own xdg folder, while scratch is shared and overwritten.
    HostRun run = run_host(xdg.path(), scratch.path(), "{\"cmd\":\"is_configured\"}\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("start-up failed: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
  }
}

// Each answer is written and flushed before the next request is read, so a
// caller can talk to the host one line at a time.
TEST(HeadlessHost, AnswersOneLineAtATime) {
  TempDir xdg;
  // With SIGPIPE ignored, writing to a host that has ended fails with an error instead of killing
  // the test binary.
  std::signal(SIGPIPE, SIG_IGN);
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    // The child must close the write end of its input pipe; if it kept it open, the host would
    // never see end of input.
    close(to_child[1]);
    close(from_child[0]);
    setenv("XDG_DATA_HOME", xdg.path().c_str(), 1);
    execl(PENNAROY_HEADLESS_BIN, PENNAROY_HEADLESS_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes the ends it does not use, so the host's exit shows as end of file on
  // from_child[0].
  close(to_child[0]);
  close(from_child[1]);

  // ask reads one byte at a time up to '\n', so it never consumes part of a later answer, and each
  // wait for a byte is limited to 30 seconds.
  auto ask = [&](const std::string& line) -> std::string {
    std::string with_end = line + "\n";
    EXPECT_EQ(write(to_child[1], with_end.data(), with_end.size()),
              static_cast<ssize_t>(with_end.size()));
    std::string got;
    char c = 0;
    while (true) {
      pollfd p{from_child[0], POLLIN, 0};
      // poll answers 0 on timeout and a negative value on error; both return a marker text that
      // then fails the comparison.
      if (poll(&p, 1, 30'000) <= 0) return "<no answer within 30 s>";
      if (read(from_child[0], &c, 1) != 1) return "<host closed its output>";
      if (c == '\n') return got;
      got.push_back(c);
    }
  };
  EXPECT_EQ(ask(R"({"cmd":"has_accepted_legal_terms"})"), R"({"ok":false})");
  // A bad line is answered and the host goes on.
  EXPECT_EQ(ask("{oops").rfind(R"({"error":"malformed request: )", 0), 0u);
  // The input is sent as an array in field order and is accepted like the object form.
  EXPECT_EQ(ask(R"({"cmd":"accept_legal_terms","args":{"input":["2026-05-22.1","English",true]}})"),
            R"({"ok":true})");
  EXPECT_EQ(ask(R"({"cmd":"has_accepted_legal_terms"})"), R"({"ok":true})");
  EXPECT_EQ(ask(R"({"cmd":"quit_app"})"), R"({"ok":null})");

  int wstatus = 0;
  // After quit_app the host ends by itself while both pipes are still open on the parent's side.
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  // The remaining pipe ends are closed only after the host has been reaped.
  close(to_child[1]);
  close(from_child[0]);
}
