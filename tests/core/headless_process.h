#pragma once
// One running pennaroy-headless with its own data home, spoken to one JSON
// line at a time, as the front end speaks to the window's command bridge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace pennaroy::testing {

class HeadlessProcess {
 public:
  // Starts the host with XDG_DATA_HOME=`xdg_data_home`; its standard error
  // goes to `stderr_file` when one is given (appended), else to the test's.
  explicit HeadlessProcess(const std::filesystem::path& xdg_data_home,
                           const std::filesystem::path& stderr_file = {}) {
    std::signal(SIGPIPE, SIG_IGN);  // a dead host fails the test, not the test binary
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      if (!stderr_file.empty()) {
        int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err < 0) ::_exit(126);
        ::dup2(err, 2);
      }
      ::setenv("XDG_DATA_HOME", xdg_data_home.c_str(), 1);
      ::execl(PENNAROY_HEADLESS_BIN, PENNAROY_HEADLESS_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = ::fdopen(to_child[1], "w");
    out_ = ::fdopen(from_child[0], "r");
  }
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;

  // Closing its input ends the host; waits for it unless wait_exit already did.
  ~HeadlessProcess() {
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    if (pid_ > 0 && !reaped_) ::waitpid(pid_, nullptr, 0);
  }

  // Sends one call and reads its one answer line; no answer throws.
  nlohmann::json call(const std::string& cmd,
                      const nlohmann::json& args = nlohmann::json::object()) {
    std::string line = nlohmann::json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
    std::fputs(line.c_str(), in_);
    std::fflush(in_);
    std::string answer;
    int c;
    while ((c = std::fgetc(out_)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
    if (answer.empty()) throw std::runtime_error("headless host gave no answer to " + cmd);
    return nlohmann::json::parse(answer);
  }

  // Waits for the host to end and answers its exit status (-1 if it did not exit normally).
  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

// The "ok" member of an answer; a missing one fails the test.
inline nlohmann::json ok(const nlohmann::json& answer) {
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", nlohmann::json());
}

// The "error" member of an answer; a missing one fails the test.
inline std::string err(const nlohmann::json& answer) {
  EXPECT_TRUE(answer.contains("error")) << answer.dump();
  return answer.value("error", std::string());
}

}  // namespace pennaroy::testing
