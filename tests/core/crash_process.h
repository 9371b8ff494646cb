#pragma once
// Runs a crash-test driver as a child process on a data folder, optionally
// with PENNAROY_CRASH_AT set, and collects how it ended and what it printed.
// start_driver and finish_driver run several at once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace crash_test {

struct Run {
  int status = -1;      // exit status, -1 when it did not exit
  bool killed = false;  // ended by SIGKILL
  std::string output;   // standard output
};

// A driver started and not yet waited for.
struct Started {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

// `env` is set in the child only (name, value), after PENNAROY_CRASH_AT.
inline Started start_driver(const char* driver, const std::filesystem::path& data,
                            const std::vector<std::string>& args, const std::string& crash_at,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    if (crash_at.empty()) {
      ::unsetenv("PENNAROY_CRASH_AT");
    } else {
      ::setenv("PENNAROY_CRASH_AT", crash_at.c_str(), 1);
    }
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> all = {driver, data.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(driver, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  return {pid, out[0]};
}

inline Run finish_driver(Started started) {
  Run run;
  if (started.pid < 0) return run;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(started.out, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(started.out);
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return run;
}

inline Run run_driver(const char* driver, const std::filesystem::path& data,
                      const std::vector<std::string>& args, const std::string& crash_at,
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
  return finish_driver(start_driver(driver, data, args, crash_at, env));
}

}  // namespace crash_test
